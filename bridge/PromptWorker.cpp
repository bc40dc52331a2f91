#include <cstring>

#include "Vorlin.h"

namespace {

constexpr int kLineWidth = 80;
constexpr int kMaxLines = 10;
constexpr int kTextWidth = 320;
constexpr int kAnswerWidth = 80;

// The worker's storage: one set for the process, zero at load. Only the
// abort flag carries over from one call to the next; EDITBOX reaches AnsBuf
// and the flag through the addresses it is handed.
struct PromptStorage {
  unsigned char MsgText[kTextWidth];
  unsigned char LineBuf[kLineWidth];
  char AnsBuf[kAnswerWidth];
  std::int64_t lineCount;
  std::int64_t outputPosition;  // from 1
  std::int64_t lineNumber;      // from 1
  std::int64_t columnNumber;    // from 1
  unsigned char abortFlag;      // written by EDITBOX only
  unsigned char LineEndCode;
  unsigned char DropCode;
} storage;

// Stores a byte of the prompt text at the output position, unless the text
// has already reached its 320 bytes, and advances the position either way.
void EmitByte(unsigned char c) {
  if (storage.outputPosition <= kTextWidth) storage.MsgText[storage.outputPosition - 1] = c;
  ++storage.outputPosition;
}

}  // namespace

std::int64_t VORLINFOR(const char* Msg, std::int32_t /*nMsg*/, const std::int64_t* NumLineOfMsg, char* OutString,
                       std::int32_t /*nOutString*/) {
  PromptStorage& s = storage;
  s.LineEndCode = 25;
  s.DropCode = 3;

  s.lineCount = *NumLineOfMsg;
  if (s.lineCount < 0) s.lineCount = 1;
  if (s.lineCount > kMaxLines) s.lineCount = kMaxLines;

  std::memset(s.MsgText, ' ', sizeof s.MsgText);
  s.outputPosition = 1;

  // Lines are joined by one line feed; code 25 ends a line early (and, in the
  // last line, ends the text with a NUL); NUL and code 3 are dropped.
  for (s.lineNumber = 1; s.lineNumber <= s.lineCount; ++s.lineNumber) {
    std::memcpy(s.LineBuf, Msg + (s.lineNumber - 1) * kLineWidth, kLineWidth);
    bool endedEarly = false;
    for (s.columnNumber = 1; s.columnNumber <= kLineWidth; ++s.columnNumber) {
      const unsigned char c = s.LineBuf[s.columnNumber - 1];
      if (c == 0 || c == s.DropCode) continue;
      if (c == s.LineEndCode) {
        EmitByte(s.lineNumber == s.lineCount ? 0 : '\n');
        endedEarly = true;
        break;
      }
      EmitByte(c);
    }
    if (!endedEarly && s.lineNumber < s.lineCount) EmitByte('\n');
  }
  EmitByte(0);  // the final NUL; the position is not used again

  std::memset(s.AnsBuf, ' ', sizeof s.AnsBuf);

  // The call-out copy: the 320 bytes of the text and a NUL, so that the text
  // always ends within 321 bytes.
  char copy[kTextWidth + 1];
  std::memcpy(copy, s.MsgText, kTextWidth);
  copy[kTextWidth] = '\0';

  if (EDITBOX(copy, kTextWidth + 1, s.AnsBuf, kAnswerWidth, &s.abortFlag) != 0) return 1;

  for (char& c : s.AnsBuf)
    if (c == '\0') c = ' ';
  std::memcpy(OutString, s.AnsBuf, kAnswerWidth);
  return s.abortFlag ? -1 : 0;
}
