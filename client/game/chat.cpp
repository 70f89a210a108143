// The chat of network games: the poll of received lines, the chat button with its unread count, the
// panel with quick messages and the input line, and the speech bubble beside a seat's row.
#include <algorithm>

#include "client/app/app.hpp"
#include "client/game/game_screen.hpp"
#include "client/game/screen_style.hpp"
#include "client/game/text_format.hpp"
#include "client/ui/ui.hpp"

namespace pelmora::client {

using style::kGreen;
using style::kInk;
using style::kMuted;
using style::kStandard;

// Moves chat lines from the session into the bounded chatLog and shows them through a button, a
// panel and a bubble. pollChat fills the log; the panel and the bubble read it from the newest
// end. chatOpen, flipped by the button, gates the panel and decides whether a new line counts as
// unread. Sending hands the line to the session without adding it to chatLog, whose entries come
// from takeChat.
void GameScreen::pollChat() {
    const std::vector<ChatLine> lines = session->takeChat();
    const std::size_t seatCount = session->seats().size();
    for (const ChatLine& line : lines) {
        // A line from a seat the session does not have is dropped whole, with no log entry, unread
        // count or sound.
        if (line.seat >= seatCount) continue;
        const std::string shown =
            line.quick < 0 ? line.text : std::string(texts().translate(quickMessageKey(line.quick)));
        appendLog(texts().translateArgs("chat.log_line", {seatName(line.seat), shown}));
        // The game log got the finished sentence, while this entry keeps the parts: the panel
        // translates them anew at each draw, and the bubble measures its age from the time stored
        // here.
        chatLog.push_back({line.seat, line.text, line.quick, GetTime()});
        while (chatLog.size() > kChatLogLines) chatLog.pop_front();
        // A local seat's own line counts as unread too; just the sound is withheld for it.
        if (!chatOpen) ++chatUnread;
        if (!isLocalSeat(line.seat)) playEffect(SoundEffect::Chat);
    }
    turnTimers = session->turnTimers();
}

void GameScreen::drawChatButton(float H) {
    if (!session->isNetworked() || replay != nullptr) return;
    const std::string_view label =
        chatUnread < 1 ? texts().translate("chat.button") : translateArgs("chat.button_unread", {decimal(chatUnread)});
    ui().probeKey(chatUnread < 1 ? "chat.button" : "chat.button_unread");
    if (button({8, H - 160, 150, 40}, label, chatUnread > 0 ? kGreen : kStandard, true,
               texts().translate("chat.button.tip"))) {
        chatOpen = !chatOpen;
        // Opening marks the waiting lines as read. On closing there is normally nothing to clear,
        // as pollChat does not count while the panel is open.
        chatUnread = 0;
    }
}

void GameScreen::drawChatPanel(float H) {
    if (!chatOpen || !session->isNetworked() || replay != nullptr) return;
    const float players = static_cast<float>(state().players.size());
    const float r = players <= 4 ? 62.0f : 48.0f;
    float left = 8;
    float width = 340;
    // Four players at 62 units put the top at 268, six at 48 put it at 308. The height below then
    // ends the panel 8 units above the chat button.
    float top = players * r + 20;
    float h = H - 168 - top;
    // Too short under the player panels (a large UI scale, five or six players): the panel stands beside
    // them instead, below the status bar and reaching as far down, narrowed to stay clear of the open
    // offers on the right.
    if (h < 200) {
        const float W = ui().unitWidth();
        left = 316;
        top = 60;
        h = std::max(H - 168 - top, 190.0f);
        // With W = 1000 this leaves 1000 - 348 - 8 - 316 = 328 units; from W = 1012 on the usual
        // 340 applies.
        width = std::clamp(W - 348 - 8 - left, 260.0f, 340.0f);
    }
    const float inner = width - 24;  // the text column
    panel({left, top, width, h});
    const float y = top + h - 50;
    // Three quick messages to a row, their labels broken onto two lines where one does not hold them.
    const float quickW = (width - 20 - 2 * 6) / 3;
    // Eight messages make rows of three, three and two. The last row ends at y - 106 + 68 + 30 = y
    // - 8, just above the input line.
    for (int i = 0; i < 8; ++i) {
        const float c = static_cast<float>(i % 3);
        const float k = static_cast<float>(i / 3);
        if (ui().wrappingButton(px(left + 10 + (quickW + 6) * c, y - 106 + 34 * k, quickW, 30),
                                texts().translate(quickMessageKey(i)), kStandard, true, {}))
            session->sendQuickMessage(static_cast<std::uint8_t>(i));
    }
    // Read before textField runs, so a change of focus made by that call cannot affect this
    // frame's key.
    const bool sendKey = chatInputFocused() && (IsKeyPressed(KEY_ENTER) || IsKeyPressed(KEY_KP_ENTER));
    ui().textField(px(left + 10, y, width - 110, 40), chatInput, kChatInputBytes, texts().translate("chat.placeholder"),
                   kChatFieldId, false);
    const bool sendClick =
        button({left + width - 94, y, 84, 40}, texts().translate("chat.send"), kGreen, !chatInput.empty());
    if ((sendKey || sendClick) && !chatInput.empty()) {
        session->sendChat(chatInput);
        chatInput.clear();
    }
    // Rows are 20 units high and must end above the quick buttons. For h = 284, y is top + 234 and
    // (234 - 112 - 10) / 20 gives 5 rows.
    int capacity = static_cast<int>((y - 112 - (top + 10)) / 20);
    if (capacity <= 1) capacity = 1;
    struct Shown {
        std::string text;
        Color colour;
        bool bold;
    };
    std::vector<Shown> shown;  // newest first
    // Collects backwards, from the newest entry and from the last wrapped row of each entry. When
    // space runs out in the middle of a message, its beginning is what gets cut, including the row
    // in the player's colour.
    for (auto entry = chatLog.rbegin(); entry != chatLog.rend() && static_cast<int>(shown.size()) < capacity; ++entry) {
        const std::string body =
            entry->quick < 0 ? entry->text : std::string(texts().translate(quickMessageKey(entry->quick)));
        const std::string full = texts().translateArgs("chat.log_line", {seatName(entry->seat), body});
        const std::vector<std::string> wrapped = ui().wrapText(full, inner * scale(), 14 * scale());
        for (std::size_t k = wrapped.size(); k-- > 0 && static_cast<int>(shown.size()) < capacity;)
            shown.push_back({wrapped[k], k == 0 ? ui().playerColor(entry->seat) : kInk, entry->quick >= 0});
    }
    if (chatLog.empty())
        ui().wrappedText(texts().translate("chat.empty"), px(left + 12, top + 10, inner, 60), 14 * scale(), kMuted);
    for (std::size_t j = 0; j < shown.size(); ++j) {
        // Reverses the newest-first list, so the oldest row is drawn at the top.
        const Shown& line = shown[shown.size() - 1 - j];
        Color colour = line.colour;
        if (colour.r > 220 && colour.g > 220 && colour.b > 220) colour = kMuted;
        text(line.text, {left + 12, top + 10 + 20 * static_cast<float>(j), inner, 20}, 14, colour, ui::Align::Left,
             line.bold);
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
    // The text is measured at the scaled size and divided by the scale to get back to units; 24
    // units of padding are added before the cap of 300.
    const float w = std::min(ui().measureText(shown, 15 * scale(), quick).x / scale() + 24, 300.0f);
    Rectangle box{x, y + 10, w, 32};
    // The first seat's bubble would reach into the status bar across the top: it hangs just below it.
    const float W = ui().unitWidth();
    const float statusWidth = std::min(W - 640, 660.0f);
    const Rectangle status{(W - statusWidth) / 2, 8, statusWidth, 44};
    const bool overStatus = box.x < status.x + status.width && status.x < box.x + box.width &&
                            box.y < status.y + status.height && status.y < box.y + box.height;
    // With y = 0 the box spans 10 to 42 and the bar 8 to 52, so an overlap moves the box to 56.
    // The tail below is computed after this and follows the box.
    if (overStatus) box.y = status.y + status.height + 4;
    const Color colour = ui().playerColor(seat);
    DrawRectangleRounded(px(box), 0.4f, 8, Color{255, 255, 255, 240});
    DrawRectangleRoundedLinesEx(px(box), 0.4f, 8, 1.5f * scale(), colour);
    const float c = box.y + 16;
    // raylib needs the corners counter-clockwise, here top, left, bottom; in the reverse order the
    // triangle would be culled.
    DrawTriangle(pt(x, c - 6), pt(x - 8, c), pt(x, c + 6), colour);
    text(shown, box, 15, kInk, ui::Align::Centre, quick);
}

}  // namespace pelmora::client
