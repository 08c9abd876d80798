#pragma once
// The HTML pages the browser shows after a sign-in: each is one complete
// document, answered by the connector service from the local web server.

#include <string>

namespace Corvanix::Core::Services {

// An animated check mark, "Embercrest has successfully authenticated!".
const std::string& GetSignInSuccessPage();
// "Embercrest has failed to authenticate." with the hint to try again.
const std::string& GetSignInFailurePage();
// For an answer that does not belong to the sign-in this game started: its
// state is missing or wrong, so nothing was kept.
const std::string& GetSignInRefusedPage();

} // namespace Corvanix::Core::Services
