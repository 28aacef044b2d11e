/*
 * Starts from the fallback and replaces it only after a full four-byte read from the device.
 */
#include "common/RandomDevice.h"

#include <cstdio>

std::uint32_t randomDeviceWord(std::uint32_t fallback) {
    std::uint32_t word = fallback;
    if (std::FILE* dev = std::fopen("/dev/urandom", "rb")) {
        std::uint32_t bytes = 0;
        if (std::fread(&bytes, sizeof bytes, 1, dev) == 1) word = bytes;
        std::fclose(dev);
    }
    return word;
}
