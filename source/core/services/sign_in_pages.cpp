/*
 * Builds the three result pages once each, on first call, from one shared frame. ResultPage joins
 * the page head, the logo's base64 text, a closing of the image tag and the page's own content,
 * and the returned references stay valid for the rest of the program.
 */
#include "source/core/services/sign_in_pages.h"

namespace Corvanix::Core::Services {

namespace {

// A 64 by 64 pixel PNG: a blue disc with a white rim and an orange stripe.
const char* const kLogoPng =
    "iVBORw0KGgoAAAANSUhEUgAAAEAAAABACAYAAACqaXHeAAABX0lEQVR42u3byw3CMBCEYfdDB1RCJTREhzRglAMSivLYtdfrmTCWckb/l1yw16XWWv75KQLI/UHrugxA1KICGL1gAbIXDIB53R5P05MJMTTeGhwAkg6QEp4BERo/KtwJMRRgargDYggAVHwUAnV8BAJ9fC9CEwBa/AlCFwBNfCvCpeJbEMwADOHv1/0IwQVA9faX8O/j/Qqo3/5v+BrA+hVQvv2tcCNAdQOwhG8BWL4CCgBLeBQAVLwnfA/gDAESoCX8EgA94dQAEeERAOnxkeF78WcIUwAyw6EAZoRDAMwMnwqAED4FACk8FQAxPAUAOXwoAEP4EACmcA+ACYEtPPy/AFM4HADQNnkuAOA5QfuWGFP4kD1BlvAwgDUCS3jPtnjxAhCdEfYfjTGERxyNlSMA0hNiHY9rQEIjMhqS0picBiU1KqthaY3L68KErszo0pSuzenipK7O6vK0AJbnA/uEYJq9X78oAAAAAElFTkSuQmCC";

// The page head ends inside the image's src attribute, after "base64,", so the logo text must come
// next and the attribute and tag are closed after it.
const char* const kPageStart = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Authentication Response</title>
<style>
html, body { margin: 0; height: 100%; }
body {
  background: linear-gradient(-20deg, #2b5876, #4e4376);
  display: flex; align-items: center; justify-content: center;
}
.box {
  width: 600px; height: 600px; box-sizing: border-box; padding: 32px;
  background: #3b3b3be5; border-radius: 20px;
  font-family: Verdana, Geneva, sans-serif; color: white; text-align: center;
}
.check { width: 120px; height: 120px; margin: 24px auto; position: relative; }
.check svg, .check .filled { position: absolute; left: 0; top: 0; width: 120px; height: 120px; }
.check circle { fill: none; stroke: #7ac142; stroke-width: 4; stroke-dasharray: 340; stroke-dashoffset: 340;
  animation: draw 0.6s ease-in forwards; }
.check path { fill: none; stroke: #7ac142; stroke-width: 6; stroke-dasharray: 100; stroke-dashoffset: 100;
  animation: draw 0.4s 0.6s ease-out forwards; }
.check .filled { border-radius: 50%; background: #7ac142; color: white; font-size: 80px; line-height: 120px;
  opacity: 0; animation: appear 0.2s 1s forwards; }
@keyframes draw { to { stroke-dashoffset: 0; } }
@keyframes appear { to { opacity: 1; } }
</style>
</head>
<body>
<div class="box">
<img alt="Embercrest" width="128" height="128" src="data:image/png;base64,)";

// Closes the box div opened by the page head, then the document.
const char* const kPageEnd = R"(
</div>
</body>
</html>
)";

// The circle's dash length of 340 is about its circumference (2 × π × 54 ≈ 339), so the start
// offset of 340 hides it until the draw animation runs. The tick draws from 0.6 s to 1.0 s, and at
// 1 s the filled disc fades in over it.
const char* const kCheckMark = R"(
<div class="check">
<svg viewBox="0 0 120 120"><circle cx="60" cy="60" r="54"/><path d="M34 62 L52 80 L88 42"/></svg>
<div class="filled">&#10003;</div>
</div>)";

// The `">` closes the src attribute and the img tag that kPageStart left open. Content goes
// straight into the body unescaped, and every caller passes fixed text.
std::string ResultPage(const std::string& content)
{
    return std::string(kPageStart) + kLogoPng + "\">" + content + kPageEnd;
}

} // namespace

// Built on the first call and kept in a static, so repeated answers return the same string without
// building it again.
const std::string& GetSignInSuccessPage()
{
    static const std::string page = ResultPage(std::string(kCheckMark) +
                                               "\n<h1>Embercrest has successfully authenticated!</h1>\n"
                                               "<p>You can now close this tab.</p>");
    return page;
}

// Unlike the success page it has no check mark; only the heading and hints follow the logo.
const std::string& GetSignInFailurePage()
{
    static const std::string page = ResultPage("\n<h1>Embercrest has failed to authenticate.</h1>\n"
                                               "<p>If you haven't declined the request, please try again later.</p>\n"
                                               "<p>You can now close this tab.</p>");
    return page;
}

// Shares the frame with the other pages; what sets it apart is its text, which tells the player to
// start the sign-in again from the game.
const std::string& GetSignInRefusedPage()
{
    static const std::string page = ResultPage("\n<h1>Embercrest has refused this sign-in.</h1>\n"
                                               "<p>It does not answer the sign-in this game started, so nothing was kept. "
                                               "Please sign in again from the game.</p>\n"
                                               "<p>You can now close this tab.</p>");
    return page;
}

} // namespace Corvanix::Core::Services
