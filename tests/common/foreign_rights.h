// Rights of an object as another user's program makes it: an empty access list, which keeps out
// every other user, the test's own included.
#pragma once

#include <windows.h>

namespace dorvane {

class ForeignRights {
 public:
  ForeignRights() {
    InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION);
    InitializeAcl(&empty_, sizeof empty_, ACL_REVISION);
    SetSecurityDescriptorDacl(&descriptor_, TRUE, &empty_, FALSE);
    attributes_ = {sizeof attributes_, &descriptor_, FALSE};
  }
  ForeignRights(const ForeignRights&) = delete;
  ForeignRights& operator=(const ForeignRights&) = delete;
  SECURITY_ATTRIBUTES* Attributes() { return &attributes_; }

 private:
  SECURITY_DESCRIPTOR descriptor_{};
  ACL empty_{};
  SECURITY_ATTRIBUTES attributes_{};
};

}  // namespace dorvane
