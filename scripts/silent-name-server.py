#!/usr/bin/env python3
"""A name server on loopback that never answers the names under one domain.

Usage: silent-name-server.py ADDRESS PORT DOMAIN LOG

Every question is written to LOG as one line, "NAME TYPE", once it has arrived. A name under
DOMAIN gets no answer at all, as from a name server that is down or cut off: the resolver waits
out its time-out and asks again. Any other name is answered at once with "no such name", so
nothing the system asks for by the way hangs. "ready" goes to standard output once the socket
listens. Nothing is ever sent anywhere but back to the asker on loopback.
"""
import socket
import struct
import sys


def question(packet):
    """The question's name (lower case, no trailing dot), its type, and where it ends."""
    labels = []
    at = 12
    while at < len(packet):
        length = packet[at]
        at += 1
        if length == 0:
            break
        if length & 0xC0:  # a query carries no compressed names
            raise ValueError("compressed name in a question")
        labels.append(packet[at : at + length].decode("ascii", "replace").lower())
        at += length
    if at + 4 > len(packet):
        raise ValueError("short question")
    qtype = struct.unpack("!H", packet[at : at + 2])[0]
    return ".".join(labels), qtype, at + 4


def no_such_name(packet, end):
    """The answer "no such name" to the query in `packet`, whose question ends at `end`."""
    ident, flags = struct.unpack("!HH", packet[:4])
    # A response (QR) with the query's opcode and recursion wish, recursion available, NXDOMAIN.
    flags = 0x8000 | (flags & 0x7900) | 0x0080 | 3
    return struct.pack("!HHHHHH", ident, flags, 1, 0, 0, 0) + packet[12:end]


def main():
    address, port, domain, log_path = sys.argv[1], int(sys.argv[2]), sys.argv[3].lower(), sys.argv[4]
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind((address, port))
    print("ready", flush=True)
    with open(log_path, "a", encoding="ascii", errors="replace") as log:
        while True:
            packet, asker = sock.recvfrom(4096)
            if len(packet) < 12:
                continue
            try:
                name, qtype, end = question(packet)
            except ValueError:
                continue
            log.write(f"{name} {qtype}\n")
            log.flush()
            if name == domain or name.endswith("." + domain):
                continue
            sock.sendto(no_such_name(packet, end), asker)


if __name__ == "__main__":
    main()
