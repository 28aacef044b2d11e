// Tables read from files are loaded once per process and shared: every term
// that asks for the same file with the same reading options gets the same
// immutable table (the DOPE term and the DOPE main term both read dope.par).
// A table lives while a term holds it.
#pragma once

#include <map>
#include <memory>
#include <string>

// The key of a table file: its absolute, resolved path (so a relative path
// read from two working directories names two files), followed by the
// reading options that change what is loaded.
std::string tableKey(const std::string& path, const std::string& options);

// One cache per kind of table.
template <class Table>
std::map<std::string, std::weak_ptr<const Table>>& tableCache() {
    static std::map<std::string, std::weak_ptr<const Table>> cache;
    return cache;
}

// The table of Table stored under key, loading it with load() when no term
// holds one. Single-threaded, like the rest of the program.
template <class Table, class Load>
std::shared_ptr<const Table> sharedTable(const std::string& key, Load load) {
    std::weak_ptr<const Table>& slot = tableCache<Table>()[key];
    if (std::shared_ptr<const Table> table = slot.lock()) return table;
    std::shared_ptr<const Table> table = load();
    slot = table;
    return table;
}
