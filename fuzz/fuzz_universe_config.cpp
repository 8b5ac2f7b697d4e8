// Feeds arbitrary bytes to the universe configuration reader. Whatever the
// file holds, it ends in a configuration or one error naming a field; a
// configuration it accepts holds only what the server can use.
#include "universe/avatarnames.h"
#include "universe/universeconfig.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString error;
    const auto config = UniverseConfig::fromJson(
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)), &error);
    if (!config) {
        if (error.isEmpty())
            __builtin_trap();
        return 0;
    }
    if (config->firstSession <= 0 || config->limits.maxConnections <= 0 || !(config->limits.requestBurst > 0))
        __builtin_trap();
    for (const CitizenConfig &citizen : config->citizens) {
        if (citizen.number <= 0 || !isValidAvatarName(citizen.name) ||
            config->citizen(citizen.number) != &citizen)
            __builtin_trap();
    }
    for (const WorldConfig &world : config->worlds) {
        if (world.name.isEmpty() || config->world(world.name) != &world ||
            (world.capacity && *world.capacity < 0) || (world.hearingRadius && *world.hearingRadius < 0) ||
            (world.viewRadius && *world.viewRadius < 0))
            __builtin_trap();
    }
    return 0;
}
