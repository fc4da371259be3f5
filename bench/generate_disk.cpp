// Fills a directory with realistic saved packet-radio texts of every header
// kind: first lines of 40 to 255 characters, bodies of 300 to 2,000 bytes,
// DOS line ends. The same count and seed always give the same files. A file
// that cannot be written is named, with the reason, and the status is 1.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

// All helpers draw from this one sequence, so one draw more or fewer anywhere changes every file
// generated after it.
std::mt19937 generator;

// Both ends are included, so an index draw has to stop at the last element, not at the count.
int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(generator); }

// Gives 5 or 6 characters: "QQ", a digit, two or three letters. FirstLine's padding to 7 columns
// relies on that limit.
std::string Call()
{
    std::string call = "QQ";
    call += static_cast<char>('0' + Between(0, 9));
    int letters = Between(2, 3);
    for (int i = 0; i < letters; ++i)
        call += static_cast<char>('A' + Between(0, 25));
    return call;
}

// Adds whole words until the length is reached, then cuts, often inside a word. A length of 0
// draws nothing.
std::string Words(std::size_t length)
{
    static const char* words[] = {"Keplerdaten", "AO-13", "Transponder", "Rundspruch", "Fieldday", "Antenne", "Bake",
        "QSL", "Relais", "Mailbox", "Digipeater", "73"};
    std::string text;
    while (text.size() < length) {
        text += words[Between(0, 11)];
        text += ' ';
    }
    text.resize(length);
    return text;
}

// The result has exactly the asked length: a short line is filled with words, and a long opening
// is cut, as kind 0's is at 40 characters.
std::string Fit(std::string line, std::size_t length)
{
    if (line.size() < length)
        line += Words(length - line.size());
    line.resize(length);
    return line;
}

std::string FirstLine(int kind, std::size_t length)
{
    char date[16];
    // Drawn for every kind, even those that show no date. Days stop at 28, so each month is valid.
    std::snprintf(date, sizeof date, "%02d.%02d.93", Between(1, 28), Between(1, 12));
    switch (kind) {
    case 0: {
        std::string to = Call();
        std::string line = to + std::string(7 - to.size(), ' ') + "@" + Call();
        // The "@" stands in column 8, and padding to 17 puts "de:" in column 18.
        line.resize(17, ' ');
        return Fit(line + "de:" + Call() + "  " + date + " 12:34z  #4711 AMSAT  2345 Bytes ", length);
    }
    case 1: return Fit("NO.  DATE   UTC    FROM    TO      SUBJECT ", length);
    case 2: return Fit(" 0001. Rundspruch ", length);
    case 3:
        return Fit(
            Call() + "  Msg #" + std::to_string(Between(1000, 9999)) + "  de " + Call() + " 05-Aug-1993 2130Z      ",
            length);
    case 4: return Fit("DX de " + Call() + ":     14025.0  " + Call() + "  ", length);
    case 5: return Fit("To LOCAL de " + Call() + " <2140Z> : ", length);
    case 6: return Fit("QQ0XYZ de " + Call() + "> ", length);
    // The sender and its blank fill ten columns, so "Transfer: " begins in column 11.
    case 7: return Fit("QQ0XYZ-3> Transfer: KEPLER.ZIP ", length);
    case 8: return Fit(Call() + " de RUDAK> ", length);
    default: return Fit("Notizen ", length);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: generate_disk DIRECTORY COUNT\n");
        return 2;
    }
    char* end = nullptr;
    errno = 0;
    long count = std::strtol(argv[2], &end, 10);
    // Rejects no digits, trailing characters, overflow (errno, cleared beforehand) and anything
    // beyond the five digits a file name holds.
    if (end == argv[2] || *end != '\0' || errno != 0 || count < 0 || count > 99999) {
        std::fprintf(stderr, "generate_disk: the count '%s' is not a number from 0 to 99999\n", argv[2]);
        return 2;
    }
    generator.seed(4711);
    for (long i = 0; i < count; ++i) {
        int kind = Between(0, 9);
        std::string text = FirstLine(kind, static_cast<std::size_t>(Between(40, 255))) + "\r\n";
        // Kind 1 gets a listing row: month in columns 6 to 7, day in 9 to 10, a call from 19.
        std::string second = kind == 1 ? "4711 08/05 1432z  " + Call() + "  ALL     " + Words(40)
                                       : Words(static_cast<std::size_t>(Between(20, 80)));
        text += second + "\r\n";
        // This size counts the first two lines as well. The loop finishes its last line, so a text
        // can pass it by up to 79 bytes.
        std::size_t body = static_cast<std::size_t>(Between(300, 2000));
        while (text.size() < body)
            text += Words(static_cast<std::size_t>(Between(20, 78))) + "\r\n";
        // The directory's path is as long as the checkout makes it.
        char number[8];
        std::snprintf(number, sizeof number, "%05ld", i);
        std::string name = std::string(argv[1]) + "/MSG" + number + ".TXT";
        FILE* file = std::fopen(name.c_str(), "wb");
        bool written = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
        // Buffered bytes may reach the disk only here, so a failed close counts as a failed write.
        if (file != nullptr && std::fclose(file) != 0)
            written = false;
        if (!written) {
            std::fprintf(stderr, "generate_disk: %s: %s\n", name.c_str(), std::strerror(errno));
            return 1;
        }
    }
    return 0;
}
