// The least the catalogue job needs: list the directory; for each regular
// file open it, read 4,096 bytes, close it and echo its name; write one line
// per file to the output through a 64 KiB buffer.
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

char output[65536];
std::size_t output_used = 0;
int output_fd = -1;

void Emit(const char* bytes, std::size_t length)
{
    if (output_used + length > sizeof output) {
        if (write(output_fd, output, output_used) < 0)
            _exit(1);
        output_used = 0;
    }
    std::memcpy(output + output_used, bytes, length);
    output_used += length;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: floor DIRECTORY OUTPUT\n");
        return 2;
    }
    output_fd = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    DIR* directory = opendir(argv[1]);
    if (output_fd < 0 || directory == nullptr)
        return 1;
    int directory_fd = dirfd(directory);
    char block[4096];
    char echo[300];
    while (dirent* entry = readdir(directory)) {
        if (entry->d_name[0] == '.' || entry->d_type != DT_REG)
            continue;
        int fd = openat(directory_fd, entry->d_name, O_RDONLY);
        if (fd < 0)
            return 1;
        ssize_t count = read(fd, block, sizeof block);
        close(fd);
        std::size_t name_length = std::strlen(entry->d_name);
        std::memcpy(echo, entry->d_name, name_length);
        echo[name_length] = '\n';
        if (write(STDOUT_FILENO, echo, name_length + 1) < 0)
            return 1;
        // A line as long as the file's first line, as an entry roughly is.
        std::size_t line = 0;
        while (line < static_cast<std::size_t>(count > 0 ? count : 0) && line < 255 && block[line] != '\r')
            ++line;
        Emit(block, line);
        Emit("\r\n", 2);
    }
    if (write(output_fd, output, output_used) < 0)
        return 1;
    closedir(directory);
    return close(output_fd) == 0 ? 0 : 1;
}
