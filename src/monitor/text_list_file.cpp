#include "text_list_file.h"
