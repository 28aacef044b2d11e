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

// The table at path, read by read(stream, table) on first use. A file that
// cannot be opened, or that falls short of its layout, gives the zero table
// after one warning naming it: a table half read would score with cells the
// file never gave.
template <class T>
std::shared_ptr<const T> loadTavikTable(const std::string& path, TavikTableFault (*read)(std::istream&, T&)) {
    return sharedTable<T>(tableKey(path, ""), [&]() -> std::shared_ptr<const T> {
        std::ifstream in;
        if (!openTavikTable(path, in)) return zeroTavikTable<T>();
        auto table = std::make_shared<T>();
        if (const TavikTableFault fault = read(in, *table)) {
            warnTavikTableFault(path, fault);
            return zeroTavikTable<T>();
        }
        return table;
    });
}

// loadTavikTable after the reader's announcement "Reading <label> file <path>".
template <class T>
std::shared_ptr<const T> announcedTavikTable(const char* label, const std::string& path,
                                             TavikTableFault (*read)(std::istream&, T&)) {
    std::cerr << "Reading " << label << " file " << path << std::endl;
    return loadTavikTable<T>(path, read);
}
