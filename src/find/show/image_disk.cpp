// Waits for the FAT reader's own folder, which mirvel-find may use: until
// it is there, an image is named as such and not read.
#include "find/show/image_disk.h"

#include <unistd.h>

struct FatReading {
    int handle = -1;
};

ImageDisk::ImageDisk() = default;
ImageDisk::~ImageDisk()
{
    if (reading && reading->handle >= 0)
        close(reading->handle);
}

bool LooksLikeImage(const unsigned char* head, std::size_t size)
{
    return size >= 512 && head[510] == 0x55 && head[511] == 0xAA;
}

bool OpenImageDisk(
    ImageDisk& image, int handle, const std::string& location, std::vector<ImageListedFile>&, std::string& problem)
{
    image.reading = std::make_unique<FatReading>();
    image.reading->handle = handle;
    problem = location + ": diskette images cannot be read yet";
    return false;
}

bool ReadImageFile(ImageDisk&, ImageFileKey, const std::string& path, std::string&, std::string& problem)
{
    problem = path + ": diskette images cannot be read yet";
    return false;
}
