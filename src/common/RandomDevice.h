// Four bytes of the random device, the raw material of the seeds and decoy
// numbers the programs draw themselves.
#pragma once

#include <cstdint>

// Four bytes of "/dev/urandom" in host byte order; fallback when the device
// cannot be opened or read.
std::uint32_t randomDeviceWord(std::uint32_t fallback);
