#include "environment.hpp"
