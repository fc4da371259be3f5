#include "find/line_scanner.h"

#include <algorithm>
#include <cstring>

namespace {

std::string_view WithoutLineEnd(std::string_view line)
{
    while (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

void VisitLine(LineScanner& scanner, std::string_view bytes, std::uint64_t offset, bool too_long, bool may_match,
    const LineVisitor& visit)
{
    ScannedLine line;
    line.bytes = too_long ? bytes : WithoutLineEnd(bytes);
    line.number = ++scanner.number;
    line.offset = offset;
    line.too_long = too_long;
    line.may_match = may_match && !too_long;
    visit(line);
}

// Keeps the first bytes of a line that goes on in the next block.
void Begin(LineScanner& scanner, std::string_view piece, std::uint64_t offset)
{
    if (!scanner.begun_any) {
        scanner.begun_any = true;
        scanner.begun_offset = offset;
    }
    std::size_t room = LongestLine + 1 - std::min(scanner.begun.size(), LongestLine + 1);
    scanner.begun.append(piece.substr(0, room));
    // Bytes were left out: the line is too long unless they are CRs, which
    // may still turn out to be its line end.
    if (piece.size() > room && piece.find_first_not_of('\r', room) != std::string_view::npos)
        scanner.begun_too_long = true;
}

bool MayMatch(const LineScanner& scanner, std::string_view line)
{
    return !scanner.literal || FindCaseless(*scanner.literal, line, 0) != std::string_view::npos;
}

void VisitBegun(LineScanner& scanner, const LineVisitor& visit)
{
    bool too_long = scanner.begun_too_long || WithoutLineEnd(scanner.begun).size() > LongestLine;
    VisitLine(
        scanner, scanner.begun, scanner.begun_offset, too_long, !too_long && MayMatch(scanner, scanner.begun), visit);
    scanner.begun.clear();
    scanner.begun_any = false;
    scanner.begun_too_long = false;
}

} // namespace

LineScanner MakeLineScanner(std::string_view literal)
{
    LineScanner scanner;
    if (!literal.empty())
        scanner.literal = MakeCaselessSearch(literal);
    return scanner;
}

void ScanBlock(LineScanner& scanner, std::string_view block, std::uint64_t block_offset, const LineVisitor& visit)
{
    std::size_t start = 0;
    // The next place the literal stands in this block; it is looked for
    // again only past the line that held it, so each byte is searched once.
    std::size_t next_match = 0;
    bool match_known = false;
    while (start < block.size()) {
        const void* found = std::memchr(block.data() + start, '\n', block.size() - start);
        if (found == nullptr) {
            Begin(scanner, block.substr(start), block_offset + start);
            return;
        }
        std::size_t end = static_cast<std::size_t>(static_cast<const char*>(found) - block.data());
        if (scanner.begun_any) {
            Begin(scanner, block.substr(start, end - start), block_offset + start);
            VisitBegun(scanner, visit);
        } else {
            std::string_view line = block.substr(start, end - start);
            bool too_long = WithoutLineEnd(line).size() > LongestLine;
            bool may_match = true;
            if (scanner.literal && !too_long) {
                if (!match_known || (next_match != std::string_view::npos && next_match < start)) {
                    next_match = FindCaseless(*scanner.literal, block, start);
                    match_known = true;
                }
                may_match = next_match != std::string_view::npos && next_match < end;
            }
            VisitLine(scanner, too_long ? line.substr(0, LongestLine + 1) : line, block_offset + start, too_long,
                may_match, visit);
        }
        start = end + 1;
    }
}

void FinishScan(LineScanner& scanner, const LineVisitor& visit)
{
    if (!scanner.begun_any)
        return;
    // CRs alone after the last LF belong to that line's end.
    if (!scanner.begun_too_long && WithoutLineEnd(scanner.begun).empty()) {
        scanner.begun.clear();
        scanner.begun_any = false;
        return;
    }
    VisitBegun(scanner, visit);
}

void ScanText(std::string_view text, std::string_view literal, const LineVisitor& visit)
{
    LineScanner scanner = MakeLineScanner(literal);
    ScanBlock(scanner, text, 0, visit);
    FinishScan(scanner, visit);
}
