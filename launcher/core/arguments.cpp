#include "arguments.hpp"
