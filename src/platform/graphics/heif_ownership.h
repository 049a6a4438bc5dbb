// Owners of libheif's objects, for its decoder and encoder alike.
#pragma once
#include <memory>

#include <libheif/heif.h>

namespace km::platform::detail {

// Deleters that hand each libheif object back through its own free or release call, so each alias
// below owns one reference and gives it up when it leaves scope, early returns included.
struct HeifContextFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HeifHandleRelease {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct HeifImageRelease {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct HeifEncoderRelease {
    void operator()(heif_encoder* encoder) const { heif_encoder_release(encoder); }
};
// Decoding options go back through libheif's free call rather than a release, the same pairing the
// context uses above.
struct HeifDecodingOptionsFree {
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};
using HeifContext = std::unique_ptr<heif_context, HeifContextFree>;
using HeifHandle = std::unique_ptr<heif_image_handle, HeifHandleRelease>;
using HeifImage = std::unique_ptr<heif_image, HeifImageRelease>;
using HeifEncoder = std::unique_ptr<heif_encoder, HeifEncoderRelease>;
using HeifDecodingOptions = std::unique_ptr<heif_decoding_options, HeifDecodingOptionsFree>;

}  // namespace km::platform::detail
