// The texts of the Write command's closing and confirmation boxes, and the result-code table that chooses
// the closing text.
#pragma once
#include <span>

#include "link/result_codes.h"

namespace update {

inline constexpr const char* kGenericErrorText =
    "Ensure that all connections between the transceiver and the PC as well as the COM port settings are in "
    "place.\nPlease try again.";
inline constexpr const char* kPortOpenErrorText = "The COM port cannot be opened.";
inline constexpr const char* kModelErrorText = "Check Model Name and Market Code.";
inline constexpr const char* kErrorCaption = "Error";

inline constexpr const char* kCompletedText = "Writing completed.";
inline constexpr const char* kCompletedCaption = "Updater for HLX-520";

inline constexpr const char* kConfirmCaption = "Vortane Updater";
inline constexpr const char* kCanceledText = "Operation has been canceled";

// The cause line of a Write whose erases left the low area unlike the image's (no box of its own: the
// closing box is the generic text).
inline constexpr const char* kLowAreaChangedCause =
    "the radio's low area no longer matches the image after the erases; write again with a full update (--full)";

// One row of the result-code table. A null text means the generic text; ERR_CANCELED shows no box.
struct ResultCodeInfo {
  int code;
  const char* name;
  const char* text;
};

std::span<const ResultCodeInfo> ResultCodeTable();
// The row of a code, or null for a code the table does not know.
const ResultCodeInfo* FindResultCode(int code);
// The text of the error box for a code: its own text where the table gives one, else the generic text.
const char* WriteErrorText(int code);

}  // namespace update
