// Where the merge job's protein names come from: a list file, one name a
// line, or the names of the secondary-structure files in a folder.
#pragma once

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

// A protein name is part of file names: longer lines of a list file are no
// names, and reading one ends the run before it is stored.
constexpr std::size_t kLongestListLine = 4096;

// Whether name can stand for a protein in the file names under the data
// folder: neither empty nor "." or "..", without a '/' (or a NUL, which
// would end the name early), so that every file it names stays in its folder.
bool isProteinName(const std::string& name);

// Every line becomes one entry and is echoed on err; a text that ends with a
// line feed gives one more, empty, entry (which the merge passes over). A
// line that is not a protein name (isProteinName) is passed over like a
// dropped protein: one line naming source, the line and the name, and an
// empty entry in its place (a name holding a NUL byte is damage of the file,
// and its line says so).
void get_files_from_list(std::istream& in, const std::string& source, std::vector<std::string>& list,
                         std::ostream& err);

// Appends, for each entry of directory whose name contains extension, the
// part of the name before its first occurrence, in the order the system
// lists them; each name once (x.ss2 and x.ss2~ both name x), with one line
// on err naming the entry passed over. Fatal when the directory cannot be
// read; returns the number of names found.
int lookup(const std::string& directory, const std::string& extension, std::vector<std::string>& list,
           std::ostream& err);
