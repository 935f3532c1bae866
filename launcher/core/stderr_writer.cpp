#include "stderr_writer.hpp"
