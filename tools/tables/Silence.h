// Silence: while it lives, what the energy terms write to standard error
// (table announcements, the contact-profile term's line per evaluation) is
// dropped instead of flooding the tool's log.
#pragma once

#include <iostream>
#include <streambuf>

class Silence {
public:
    Silence() : mSaved(std::cerr.rdbuf(&mNull)) {}
    ~Silence() { std::cerr.rdbuf(mSaved); }
    Silence(const Silence&) = delete;
    Silence& operator=(const Silence&) = delete;

private:
    struct Null : std::streambuf {
        int overflow(int c) override { return c; }
    } mNull;
    std::streambuf* mSaved;
};
