#pragma once
#include <string>
#include <vector>

// The built game's Data for end-to-end tests that add their own scripts
// and models to it.

// Links every entry of the built game's Data into <folder>/Data; the
// folders named in openFolders are made for real and their files linked
// one by one, so that a test can add files beside them (or remove a link
// and write its own file in its place).
void LinkShippedData(const std::string& folder, const std::vector<std::string>& openFolders);
// A whole file's bytes from any path; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);
