#include "startup/settings.h"

namespace talven {

Settings g_settings;

}  // namespace talven
