#pragma once
// What the studio and its web-process module say to each other about main-frame navigations of course-page views.
// The studio judges every web address a view navigates to, but cannot tell whether the main frame or a frame inside
// the page is going there; the web process can, when the main page's request is about to leave. So the studio sends
// its verdict on each address ahead of the request, and the module stops a refused main-frame request before it is
// sent (a form's body and the view's cookies never leave) and says so, so the studio can hand the address on.

namespace kelm::webext {

// Studio to page: (sb) the address, and whether the main frame may not go there.
inline constexpr const char* kVerdictMessage = "kelm-main-frame-verdict";
// Page to studio: (s) the refused address whose request the module stopped.
inline constexpr const char* kRefusedMessage = "kelm-main-frame-refused";
// The stopped request goes here instead: a scheme nothing serves, so the load fails at once without a request and
// the page the view showed stays.
inline constexpr const char* kStoppedAddress = "kelm-refused:main-frame";

}  // namespace kelm::webext
