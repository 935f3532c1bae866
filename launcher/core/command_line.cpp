#include "command_line.hpp"
