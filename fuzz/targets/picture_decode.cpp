// Picture files (BMP, JPEG, PNG, GIF) with their size limits: nothing beyond the limits is decoded,
// and a decoded picture has exactly the pixels its size says.
#include "transfer/picture_decode.h"

#include "fuzz_input.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorn;
    fuzz::FuzzInput in(data, size);
    const auto format = static_cast<PictureFormat>(in.Byte() % 4);
    const auto bytes = in.Rest();
    const DecodedPicture picture = DecodePicture(bytes, format);
    if (picture.ok()) {
        if (!PictureSizeAccepted(picture.mask.width, picture.mask.height))
            std::abort();
        if (picture.mask.black.size() != std::size_t{picture.mask.width} * picture.mask.height)
            std::abort();
    }
    if (const auto declared = BmpDeclaredSize(bytes);
        declared && format == PictureFormat::Bmp && picture.ok())
        if (declared->first != picture.mask.width || declared->second != picture.mask.height)
            std::abort();
    return 0;
}
