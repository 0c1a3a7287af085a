#include "program_directory.h"
