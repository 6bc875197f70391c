#pragma once
// Settings of the build: the product's identity and the built-in platform's addresses.
#include <string_view>

namespace kelm::build {

inline constexpr std::string_view kProductName = "Kelm Studio";
inline constexpr std::string_view kVersion = "0.5.10";
inline constexpr std::string_view kIdentifier = "org.kelmhub.studio";
inline constexpr std::string_view kPackageName = "kelm-studio";
inline constexpr std::string_view kDescription = "Kelm Studio - the studio app of the Kelm ecosystem";
inline constexpr std::string_view kAuthors = "Kelmhub Learning";

// The app's own pages are served under this scheme and host.
inline constexpr std::string_view kAppScheme = "kelmapp";
inline constexpr std::string_view kAppHost = "localhost";
inline constexpr std::string_view kAppOrigin = "kelmapp://localhost";
inline constexpr std::string_view kAppEntry = "kelmapp://localhost/index.html";
// Library tools are served under their own scheme.
inline constexpr std::string_view kToolScheme = "kelmtool";

// The built-in platform. The course site's origin is "the platform's site"; its gateway is the site + "/kelm-api".
inline constexpr std::string_view kPlatformDomain = "kelmhub.in";
inline constexpr std::string_view kPlatformSite = "https://kelmhub.in";
inline constexpr std::string_view kSiteHost = "kelmhub.in";
inline constexpr std::string_view kSignInBase = "https://login.kelmhub.in";
inline constexpr std::string_view kRepositoryAddress = "https://code.kelmhub.in";
inline constexpr std::string_view kPipelinesAddress = "https://checks.kelmhub.in";
inline constexpr std::string_view kDesignAddress = "https://design.kelmhub.in";
inline constexpr std::string_view kWhiteboardAddress = "https://board.kelmhub.in";
inline constexpr std::string_view kAiAddress = "https://ai.kelmhub.in";
// The live call's media services a crit ticket may name, unless an added server's descriptor names its own.
inline constexpr std::string_view kMediaServices[] = {"ws://127.0.0.1:7880"};
// The makers' development set-up: never an environment, never addable.
inline constexpr std::string_view kDevDomain = "kelmdev.in";
inline constexpr std::string_view kDevSite = "http://kelmdev.in:8090";
// The privacy-enhanced embed host of the video service whose players the pages may frame.
inline constexpr std::string_view kVideoEmbedOrigin = "https://www.youtube-nocookie.com";
inline constexpr std::string_view kVideoEmbedHost = "www.youtube-nocookie.com";

// The update feed, tried in this order, and the one key that signs updates: the text of its Minisign public-key
// file (comment line and key line) in standard base64. The updater's configured key must equal it byte for byte.
inline constexpr std::string_view kUpdateEndpoints[] = {
    "https://kelmhub.in/downloads/kelm-studio/latest.json",
    "https://kelmhub.in/wp-content/uploads/kelm-studio/latest.json",
};
inline constexpr std::string_view kUpdatePublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgMkYxMkUxNjdCNTdBMUYyMQpSV1FoSDNxMVorRVNMdzlRWlRrZDFueWM1NXcxVGozMVNGMkhrRWphbnFybno0ZmM2bE1YalI2SAo=";

}  // namespace kelm::build
