#pragma once
// Every listing the project's tests and examples use, for the round-trip test: the *.kqa files
// of examples/, bench/ and tests/, and the listings written as string literals in the test
// sources (adjacent literals joined, as the compiler joins them; a literal counts as a listing
// when kqasm assembles it).
#include <string>
#include <vector>

struct NamedListing {
    std::string name; // file, or file:line of the literal
    std::string text;
};

[[nodiscard]] std::vector<NamedListing> listing_files();
[[nodiscard]] std::vector<NamedListing> listings_in_test_sources();
[[nodiscard]] std::vector<NamedListing> all_test_listings();

// The string literals of a C++ source text (escapes resolved, adjacent literals joined).
[[nodiscard]] std::vector<NamedListing> string_literals(std::string const& source, std::string const& name);
