// Where the merge job's protein names come from: a list file, one name a
// line, or the names of the secondary-structure files in a folder.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

// Every line becomes one entry and is echoed on err; a text that ends with a
// line feed gives one more, empty, entry (which the merge passes over).
void get_files_from_list(std::istream& in, std::vector<std::string>& list, std::ostream& err);

// Appends, for each entry of directory whose name contains extension, the
// part of the name before its first occurrence, in the order the system
// lists them. Fatal when the directory cannot be read; returns the number
// of names found.
int lookup(const std::string& directory, const std::string& extension, std::vector<std::string>& list,
           std::ostream& err);
