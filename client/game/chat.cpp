// The chat of network games: the poll of received lines, the chat button with its unread count, the
// panel with quick messages and the input line, and the speech bubble beside a seat's row.
#include <algorithm>

#include "client/app.hpp"
#include "client/game/game_screen.hpp"
#include "client/game/screen_style.hpp"
#include "client/ui/ui.hpp"

namespace pelmora::client {

using style::kInk;
using style::kMuted;
using style::kGreen;
using style::kStandard;

void GameScreen::pollChat() {
  const std::vector<ChatLine> lines = session->takeChat();
  const std::size_t seatCount = session->seats().size();
  for (const ChatLine& line : lines) {
    if (line.seat >= seatCount) continue;
    const std::string shown =
        line.quick < 0 ? line.text : std::string(texts().translate(quickMessageKey(line.quick)));
    appendLog(texts().translateArgs("chat.log_line", {seatName(line.seat), shown}));
    chatLog.push_back({line.seat, line.text, line.quick, GetTime()});
    while (chatLog.size() > kChatLogLines) chatLog.pop_front();
    if (!chatOpen) ++chatUnread;
    if (!isLocalSeat(line.seat)) playEffect(SoundEffect::Chat);
  }
  turnTimers = session->turnTimers();
}

void GameScreen::drawChatButton(float H) {
  if (!session->isNetworked() || replay != nullptr) return;
  const std::string label = chatUnread < 1 ? std::string(texts().translate("chat.button"))
                                           : texts().translateArgs("chat.button_unread", {std::to_string(chatUnread)});
  ui().probeKey(chatUnread < 1 ? "chat.button" : "chat.button_unread");
  if (button({8, H - 160, 150, 40}, label, chatUnread > 0 ? kGreen : kStandard, true,
             texts().translate("chat.button.tip"))) {
    chatOpen = !chatOpen;
    chatUnread = 0;
  }
}

void GameScreen::drawChatPanel(float H) {
  if (!chatOpen || !session->isNetworked() || replay != nullptr) return;
  const float players = static_cast<float>(state().players.size());
  const float r = players <= 4 ? 62.0f : 48.0f;
  const float top = players * r + 20;
  const float h = H - 168 - top;
  if (h < 200) return;
  panel({8, top, 340, h});
  const float y = top + h - 50;
  for (int i = 0; i < 8; ++i) {
    const float c = static_cast<float>(i % 4);
    const float k = static_cast<float>(i / 4);
    if (standardButton({18 + 81.5f * c, y - 76 + 36 * k, 75.5f, 32}, texts().translate(quickMessageKey(i)), true))
      session->sendQuickMessage(static_cast<std::uint8_t>(i));
  }
  const bool sendKey = chatInputFocused() && (IsKeyPressed(KEY_ENTER) || IsKeyPressed(KEY_KP_ENTER));
  ui().textField(px(18, y, 230, 40), chatInput, kChatInputBytes, texts().translate("chat.placeholder"), kChatFieldId,
                 false);
  const bool sendClick = button({254, y, 84, 40}, texts().translate("chat.send"), kGreen, !chatInput.empty());
  if ((sendKey || sendClick) && !chatInput.empty()) {
    session->sendChat(chatInput);
    chatInput.clear();
  }
  int capacity = static_cast<int>((y - 84 - (top + 10)) / 20);
  if (capacity <= 1) capacity = 1;
  struct Shown {
    std::string text;
    Color colour;
    bool bold;
  };
  std::vector<Shown> shown;  // newest first
  for (auto entry = chatLog.rbegin(); entry != chatLog.rend() && static_cast<int>(shown.size()) < capacity; ++entry) {
    const std::string body =
        entry->quick < 0 ? entry->text : std::string(texts().translate(quickMessageKey(entry->quick)));
    const std::string full = texts().translateArgs("chat.log_line", {seatName(entry->seat), body});
    const std::vector<std::string> wrapped = ui().wrapText(full, 316 * scale(), 14 * scale());
    for (std::size_t k = wrapped.size(); k-- > 0 && static_cast<int>(shown.size()) < capacity;)
      shown.push_back({wrapped[k], k == 0 ? ui::playerColor(entry->seat) : kInk, entry->quick >= 0});
  }
  if (chatLog.empty())
    ui().wrappedText(texts().translate("chat.empty"), px(20, top + 10, 316, 60), 14 * scale(), kMuted);
  for (std::size_t j = 0; j < shown.size(); ++j) {
    const Shown& line = shown[shown.size() - 1 - j];
    Color colour = line.colour;
    if (colour.r > 220 && colour.g > 220 && colour.b > 220) colour = kMuted;
    text(line.text, {20, top + 10 + 20 * static_cast<float>(j), 316, 20}, 14, colour, 0, line.bold);
  }
}

void GameScreen::drawChatBubble(std::uint8_t seat, float x, float y) {
  const ChatEntry* newest = nullptr;
  for (auto entry = chatLog.rbegin(); entry != chatLog.rend(); ++entry) {
    if (entry->seat == seat) {
      newest = &*entry;
      break;
    }
  }
  if (newest == nullptr || GetTime() - newest->time > kBubbleSeconds) return;
  const bool quick = newest->quick >= 0;
  const std::string shown =
      quick ? std::string(texts().translate(quickMessageKey(newest->quick))) : bubbleText(newest->text, kBubbleBytes);
  const float w = std::min(ui().measureText(shown, 15 * scale(), quick).x / scale() + 24, 300.0f);
  const Rectangle box{x, y + 10, w, 32};
  const Color colour = ui::playerColor(seat);
  DrawRectangleRounded(px(box), 0.4f, 8, Color{255, 255, 255, 240});
  DrawRectangleRoundedLinesEx(px(box), 0.4f, 8, 1.5f * scale(), colour);
  const float c = y + 26;
  DrawTriangle(pt(x, c - 6), pt(x - 8, c), pt(x, c + 6), colour);
  text(shown, box, 15, kInk, 1, quick);
}

}  // namespace pelmora::client
