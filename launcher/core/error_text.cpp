#include "error_text.hpp"
