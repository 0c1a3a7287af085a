/* The program's version, written here only: the version record (dorvane.rc), the manifest
   and the build (CMakeLists.txt) take it from here, and the checks of the built executable
   compare with it. Kept free of C++ so windres, CMake and Python can read it too. */
#ifndef DORVANE_VERSION_H
#define DORVANE_VERSION_H

#define DORVANE_VERSION_MAJOR 1
#define DORVANE_VERSION_MINOR 0
#define DORVANE_VERSION_PATCH 6
#define DORVANE_VERSION_BUILD 0
/* The version record's texts. The product's has stayed at its first release. */
#define DORVANE_FILE_VERSION_TEXT "1.0.6.0"
#define DORVANE_PRODUCT_VERSION_TEXT "1.0.0.0"

#endif
