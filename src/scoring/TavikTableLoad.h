// Loading a Tavik table through the table cache: every term that names the
// same file shares one read-only copy (the two short-range terms read seven
// tables each).
#pragma once

#include "common/TableCache.h"
#include "scoring/TavikTables.h"

#include <fstream>
#include <iostream>
#include <memory>
#include <string>

// One all-zero table of type T, shared by every term that has not read its file.
template <class T>
std::shared_ptr<const T> zeroTavikTable() {
    static const std::shared_ptr<const T> zero = std::make_shared<const T>();
    return zero;
}

// The table at path, read by read(stream, table) on first use; a file that
// cannot be opened gives a zero table after one warning naming it.
template <class T>
std::shared_ptr<const T> loadTavikTable(const std::string& path, void (*read)(std::istream&, T&)) {
    return sharedTable<T>(tableKey(path, ""), [&] {
        auto table = std::make_shared<T>();
        std::ifstream in;
        if (openTavikTable(path, in)) read(in, *table);
        return std::shared_ptr<const T>(std::move(table));
    });
}

// loadTavikTable after the reader's announcement "Reading <label> file <path>".
template <class T>
std::shared_ptr<const T> announcedTavikTable(const char* label, const std::string& path,
                                             void (*read)(std::istream&, T&)) {
    std::cerr << "Reading " << label << " file " << path << std::endl;
    return loadTavikTable<T>(path, read);
}
