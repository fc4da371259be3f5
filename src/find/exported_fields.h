// The fields that TSV, CSV and JSON Lines carry, each named and listed
// once, in the order they are written.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "find/printer.h"

enum class ValueType { Number, Text };

struct EntryExport {
    std::string_view name;
    ValueType type = ValueType::Text;
    void (*append)(std::string& out, const ShownEntry& entry) = nullptr; // UTF-8
};

struct DiskExport {
    std::string_view name;
    ValueType type = ValueType::Text;
    void (*append)(std::string& out, const DiskRow& row) = nullptr;
};

// Before an entry's fields when duplicates are grouped.
inline constexpr std::string_view GroupFieldName = "group";
// First of all where several catalogues are asked: the one that answers.
inline constexpr std::string_view CatalogueFieldName = "catalogue";

std::span<const EntryExport> EntryExports();
std::span<const DiskExport> DiskExports();

// The length of "YYYY-MM-DD".
inline constexpr std::size_t IsoDateLength = 10;

// Writes "YYYY-MM-DD" at into, or nothing when there is no date; returns
// the end.
char* WriteIsoDate(char* into, const CalendarDate& date);

// "YYYY-MM-DD", or nothing when there is no date.
void AppendIsoDate(std::string& out, const CalendarDate& date);
