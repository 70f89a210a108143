// The webrtcbin backend. Each peer connection is one webrtcbin in its own pipeline, set to PLAYING at
// once. Signal handlers and promise replies hold only a weak reference to the connection's record,
// except for the promises in flight, which keep the record (and so the element) alive until they are
// answered: a reply that comes after the close then finds a closed record instead of freed memory.
// Pipelines are set to NULL and released on one background thread, never on the caller's.
#ifndef GST_USE_UNSTABLE_API
#define GST_USE_UNSTABLE_API
#endif
#include "net/rtc_webrtcbin.hpp"

#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace pelmora::net::rtc {

namespace {

std::atomic<bool> loopbackOnly{false};
constexpr std::uint8_t kClosingPiece = 2;
// How long a closed channel that was open keeps its stream for the other side: until that side closes
// too (a peer of this backend does so on the closing piece, once everything before it has arrived), or,
// toward any other peer, once nothing has been buffered for a quarter second; never beyond the bound.
constexpr auto kPeerCloseWait = std::chrono::seconds(5);
constexpr auto kQuietBeforeReset = std::chrono::milliseconds(250);
constexpr auto kClosePoll = std::chrono::milliseconds(10);
std::atomic<std::size_t> livePipelines{0};

void initGstreamer() {
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

// Sets pipelines to NULL and drops them, oldest first; the thread ends with the process.
class Reaper {
public:
    static Reaper& instance() {
        static Reaper* reaper = new Reaper;  // never destroyed: pipelines may still be queued at exit
        return *reaper;
    }
    // Runs the job once the delay has passed; jobs of equal time in the order given.
    void retire(std::function<void()> job, std::chrono::milliseconds delay = std::chrono::milliseconds(0)) {
        {
            std::lock_guard lock(mutex_);
            jobs_.emplace(std::chrono::steady_clock::now() + delay, std::move(job));
        }
        wake_.notify_one();
    }
    // Waits until every job queued so far, and what they queued, has run (for tests and the benchmark).
    void drain() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [&] { return jobs_.empty() && !busy_; });
    }

private:
    Reaper() { std::thread([this] { run(); }).detach(); }
    void run() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                busy_ = false;
                idle_.notify_all();
                for (;;) {
                    if (jobs_.empty()) {
                        wake_.wait(lock);
                    } else if (jobs_.begin()->first > std::chrono::steady_clock::now()) {
                        wake_.wait_until(lock, jobs_.begin()->first);
                    } else {
                        break;
                    }
                }
                job = std::move(jobs_.begin()->second);
                jobs_.erase(jobs_.begin());
                busy_ = true;
            }
            job();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> jobs_;
    bool busy_ = false;
};

// Splits SDP text into lines without their CR or LF.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(std::move(line));
        start = end + 1;
    }
    return out;
}

bool startsWith(const std::string& text, const char* prefix) {
    const std::size_t n = std::char_traits<char>::length(prefix);
    return text.size() >= n && text.compare(0, n, prefix) == 0;
}

}  // namespace

namespace sdp {

std::vector<std::string> mediaIds(const std::string& text) {
    std::vector<std::string> mids;
    bool inMedia = false;
    for (const auto& line : lines(text)) {
        if (startsWith(line, "m=")) {
            mids.push_back(std::to_string(mids.size()));
            inMedia = true;
        } else if (inMedia && startsWith(line, "a=mid:")) {
            mids.back() = line.substr(6);
        }
    }
    return mids;
}

std::string withMaxMessageSize(const std::string& text, std::size_t size) {
    std::string out;
    bool application = false;
    bool hasSize = false;
    auto closeSection = [&] {
        if (application && !hasSize) out += "a=max-message-size:" + std::to_string(size) + "\r\n";
    };
    for (const auto& line : lines(text)) {
        if (startsWith(line, "m=")) {
            closeSection();
            application = startsWith(line, "m=application");
            hasSize = false;
        } else if (startsWith(line, "a=max-message-size:")) {
            hasSize = true;
        }
        out += line;
        out += "\r\n";
    }
    closeSection();
    return out;
}

std::string withSplitAttribute(const std::string& text) {
    if (offersSplit(text)) return text;
    std::string out;
    bool added = false;
    for (const auto& line : lines(text)) {
        if (!added && startsWith(line, "m=")) {
            out += kSplitAttribute;
            out += "\r\n";
            added = true;
        }
        out += line;
        out += "\r\n";
    }
    if (!added) {
        out += kSplitAttribute;
        out += "\r\n";
    }
    return out;
}

bool offersSplit(const std::string& text) {
    for (const auto& line : lines(text)) {
        if (startsWith(line, "m=")) return false;
        if (line == kSplitAttribute) return true;
    }
    return false;
}

std::size_t sendLimit(const std::string& remote) {
    // In pieces, the advertised size bounds each piece, which the pieces keep to.
    if (offersSplit(remote)) return kSplitMessageLimit;
    const std::size_t advertised = maxMessageSize(remote);
    return advertised == 0 ? kWholeMessageLimit : std::min(advertised, kWholeMessageLimit);
}

std::size_t maxMessageSize(const std::string& text) {
    bool application = false;
    for (const auto& line : lines(text)) {
        if (startsWith(line, "m=")) {
            if (application) break;
            application = startsWith(line, "m=application");
        } else if (application && startsWith(line, "a=max-message-size:")) {
            const std::string value = line.substr(19);
            if (value.empty() || value.size() > 12) return 65536;
            std::size_t size = 0;
            for (char c : value) {
                if (c < '0' || c > '9') return 65536;
                size = size * 10 + static_cast<std::size_t>(c - '0');
            }
            return size;
        }
    }
    return 65536;
}

Candidate toAttribute(unsigned mline, const std::string& candidate, const std::vector<std::string>& mids) {
    std::string text = candidate;
    if (startsWith(text, "a=")) text.erase(0, 2);
    if (text.empty()) return {};
    return {"a=" + text, mline < mids.size() ? mids[mline] : std::to_string(mline)};
}

bool fromAttribute(const Candidate& candidate, const std::vector<std::string>& mids, unsigned& mline,
                   std::string& text) {
    text = candidate.line;
    if (startsWith(text, "a=")) text.erase(0, 2);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    if (text.empty()) return true;
    if (!startsWith(text, "candidate:") || text.find_first_of("\r\n") != std::string::npos) return false;
    for (std::size_t i = 0; i < mids.size(); ++i) {
        if (mids[i] == candidate.mid) {
            mline = static_cast<unsigned>(i);
            return true;
        }
    }
    return false;
}

}  // namespace sdp

namespace {

// Connects a handler whose data is a heap copy of a weak reference, freed with the handler.
template <typename Record>
gulong connectWeak(gpointer instance, const char* signal, GCallback handler, const std::shared_ptr<Record>& record) {
    auto* weak = new std::weak_ptr<Record>(record);
    return g_signal_connect_data(
        instance, signal, handler, weak,
        [](gpointer data, GClosure*) { delete static_cast<std::weak_ptr<Record>*>(data); }, GConnectFlags(0));
}

template <typename Record>
std::shared_ptr<Record> lockWeak(gpointer data) {
    return static_cast<std::weak_ptr<Record>*>(data)->lock();
}

struct PcRecord;

struct DcRecord {
    GstWebRTCDataChannel* channel = nullptr;
    std::weak_ptr<PcRecord> pc;
    std::vector<gulong> handlers;
    std::string label;
    bool ordered = true;
    bool reliable = true;
    std::atomic<bool> open{false};
    std::atomic<bool> closeRequested{false};
    std::atomic<bool> peerClosed{false};  // the other side closed the channel or announced its close
    std::atomic<bool> limitsKnown{false};
    std::atomic<bool> split{false};
    std::atomic<std::size_t> sendLimit{kWholeMessageLimit};
    std::size_t localLimit = kWholeMessageLimit;
    Binary assembly;  // split mode: the pieces of the message on the way (under callbackMutex)

    std::recursive_mutex callbackMutex;  // held while a callback runs
    std::function<void()> openCallback;
    std::function<void()> closedCallback;
    std::function<void(Message)> messageCallback;
    std::deque<Message> early;  // messages before a message callback was set

    ~DcRecord() {
        for (gulong id : handlers) g_signal_handler_disconnect(channel, id);
        gst_object_unref(channel);
    }
    void learnLimits();
    // In split mode each piece starts with 1 when more follow, 0 on the last; the lone byte 2 announces
    // the close, behind everything sent before it. A piece that breaks the rule, or a message that grows
    // beyond the local limit, is reported as a close. The owner then closes the channel itself; closing
    // it here, on webrtcbin's thread, would race that.
    void receive(Binary piece) {
        if (!limitsKnown) learnLimits();
        if (!split) {
            deliver(std::move(piece));
            return;
        }
        std::lock_guard lock(callbackMutex);
        if (piece.size() == 1 && piece[0] == kClosingPiece) {
            // The stream reset that follows may be lost or overtake data on its way; this may not.
            assembly.clear();
            open = false;
            peerClosed = true;
            if (closedCallback) closedCallback();
            return;
        }
        if (piece.empty() || piece[0] > 1 || assembly.size() + piece.size() - 1 > localLimit) {
            assembly.clear();
            log("data channel: a message piece out of order; closing");
            open = false;
            peerClosed = true;
            if (closedCallback) closedCallback();
            return;
        }
        const bool last = piece[0] == 0;
        assembly.insert(assembly.end(), piece.begin() + 1, piece.end());
        if (last) {
            Binary whole;
            whole.swap(assembly);
            deliver(std::move(whole));
        }
    }
    void deliver(Message message) {
        std::lock_guard lock(callbackMutex);
        if (messageCallback)
            messageCallback(std::move(message));
        else
            early.push_back(std::move(message));
    }
};

void markOpened(const std::weak_ptr<PcRecord>& pc);

void onChannelOpen(GstWebRTCDataChannel*, gpointer data) {
    auto record = lockWeak<DcRecord>(data);
    if (!record) return;
    markOpened(record->pc);
    record->learnLimits();
    record->open = true;
    std::lock_guard lock(record->callbackMutex);
    if (record->openCallback) record->openCallback();
}

void onChannelClose(GstWebRTCDataChannel*, gpointer data) {
    auto record = lockWeak<DcRecord>(data);
    if (!record) return;
    record->open = false;
    record->peerClosed = true;
    std::lock_guard lock(record->callbackMutex);
    if (record->closedCallback) record->closedCallback();
}

void finishChannelClose(std::shared_ptr<DcRecord> record, std::chrono::steady_clock::time_point deadline,
                        std::chrono::steady_clock::time_point quietSince);
void countClosingChannel(const std::weak_ptr<PcRecord>& pc, int change);

void onChannelError(GstWebRTCDataChannel* channel, GError*, gpointer data) { onChannelClose(channel, data); }

void onChannelData(GstWebRTCDataChannel*, GBytes* bytes, gpointer data) {
    auto record = lockWeak<DcRecord>(data);
    if (!record) return;
    Binary message;
    if (bytes) {
        gsize size = 0;
        const auto* start = static_cast<const std::uint8_t*>(g_bytes_get_data(bytes, &size));
        if (size) message.assign(start, start + size);
    }
    record->receive(std::move(message));
}

void onChannelString(GstWebRTCDataChannel*, gchar* text, gpointer data) {
    auto record = lockWeak<DcRecord>(data);
    if (!record) return;
    record->deliver(std::string(text ? text : ""));
}

class WebrtcbinDataChannel final : public DataChannel {
public:
    // Takes a reference of its own on the channel and hooks its signals before anything is delivered.
    WebrtcbinDataChannel(GstWebRTCDataChannel* channel, std::weak_ptr<PcRecord> pc)
        : record_(std::make_shared<DcRecord>()) {
        record_->channel = GST_WEBRTC_DATA_CHANNEL(gst_object_ref(channel));
        record_->pc = std::move(pc);
        gchar* label = nullptr;
        gboolean ordered = TRUE;
        gint lifetime = -1;
        gint retransmits = -1;
        GstWebRTCDataChannelState state = GST_WEBRTC_DATA_CHANNEL_STATE_CONNECTING;
        g_object_get(channel, "label", &label, "ordered", &ordered, "max-packet-lifetime", &lifetime,
                     "max-retransmits", &retransmits, nullptr);
        record_->label = label ? label : "";
        g_free(label);
        record_->ordered = ordered;
        record_->reliable = lifetime < 0 && retransmits < 0;
        auto& h = record_->handlers;
        h.push_back(connectWeak(channel, "on-open", G_CALLBACK(onChannelOpen), record_));
        h.push_back(connectWeak(channel, "on-close", G_CALLBACK(onChannelClose), record_));
        h.push_back(connectWeak(channel, "on-error", G_CALLBACK(onChannelError), record_));
        h.push_back(connectWeak(channel, "on-message-data", G_CALLBACK(onChannelData), record_));
        h.push_back(connectWeak(channel, "on-message-string", G_CALLBACK(onChannelString), record_));
        g_object_get(channel, "ready-state", &state, nullptr);
        if (state == GST_WEBRTC_DATA_CHANNEL_STATE_OPEN) {
            markOpened(record_->pc);
            record_->learnLimits();
            record_->open = true;
        }
    }
    ~WebrtcbinDataChannel() override { resetCallbacks(); }

    void onOpen(std::function<void()> callback) override {
        std::lock_guard lock(record_->callbackMutex);
        record_->openCallback = std::move(callback);
    }
    void onClosed(std::function<void()> callback) override {
        std::lock_guard lock(record_->callbackMutex);
        record_->closedCallback = std::move(callback);
    }
    void onMessage(std::function<void(Message)> callback) override {
        std::lock_guard lock(record_->callbackMutex);
        record_->messageCallback = std::move(callback);
        while (record_->messageCallback && !record_->early.empty()) {
            auto message = std::move(record_->early.front());
            record_->early.pop_front();
            record_->messageCallback(std::move(message));
        }
    }
    bool send(const Binary& message) override {
        if (!record_->open) throw std::runtime_error("data channel not open");
        if (!record_->limitsKnown) record_->learnLimits();
        if (message.size() > record_->sendLimit) throw std::runtime_error("message larger than the peer takes");
        if (!record_->split) {
            sendPiece(message.data(), message.size());
        } else {
            std::size_t offset = 0;
            do {
                const std::size_t size = std::min(kWholeMessageLimit - 1, message.size() - offset);
                Binary piece;
                piece.reserve(size + 1);
                piece.push_back(offset + size < message.size() ? 1 : 0);
                piece.insert(piece.end(), message.begin() + static_cast<std::ptrdiff_t>(offset),
                             message.begin() + static_cast<std::ptrdiff_t>(offset + size));
                sendPiece(piece.data(), piece.size());
                offset += size;
            } while (offset < message.size());
        }
        return bufferedAmount() == 0;
    }
    bool isOpen() const override { return record_->open; }
    std::string label() const override { return record_->label; }
    bool ordered() const override { return record_->ordered; }
    bool reliable() const override { return record_->reliable; }
    std::size_t bufferedAmount() const override {
        guint64 amount = 0;
        g_object_get(record_->channel, "buffered-amount", &amount, nullptr);
        return static_cast<std::size_t>(amount);
    }
    std::size_t maxMessageSize() const override {
        if (!record_->limitsKnown) record_->learnLimits();
        return record_->sendLimit;
    }
    void resetCallbacks() override {
        std::lock_guard lock(record_->callbackMutex);
        record_->openCallback = nullptr;
        record_->closedCallback = nullptr;
        record_->messageCallback = nullptr;
        record_->early.clear();
    }
    // Closing the stream at once would lose what is still on its way: webrtcbin counts a message as
    // sent before the SCTP stack holds it, the reset of the stream overtakes data on the receiving side,
    // and the pipeline stops soon after. So a channel that was open keeps its stream, on the reaper,
    // until the other side has closed too (or for a browser, until nothing was buffered for a while),
    // within kPeerCloseWait; the caller sees it closed at once.
    void close() override {
        if (record_->closeRequested.exchange(true)) return;
        const bool wasOpen = record_->open.exchange(false);
        if (wasOpen && record_->split) {
            const std::uint8_t notice = kClosingPiece;
            try {
                sendPiece(&notice, 1);
            } catch (const std::exception&) {
                // closing anyway
            }
        }
        if (!wasOpen || record_->peerClosed) {
            gst_webrtc_data_channel_close(record_->channel);
            return;
        }
        countClosingChannel(record_->pc, 1);
        const auto now = std::chrono::steady_clock::now();
        finishChannelClose(record_, now + kPeerCloseWait, now);
    }

private:
    void sendPiece(const std::uint8_t* data, std::size_t size) {
        // webrtcbin sends an empty message (its own payload kind) when given no bytes at all.
        GBytes* bytes = size == 0 ? nullptr : g_bytes_new(data, size);
        GError* error = nullptr;
        const gboolean sent = gst_webrtc_data_channel_send_data_full(record_->channel, bytes, &error);
        if (bytes) g_bytes_unref(bytes);
        if (!sent) {
            std::string what = error ? error->message : "data channel send failed";
            if (error) g_error_free(error);
            throw std::runtime_error(what);
        }
    }

    std::shared_ptr<DcRecord> record_;
};

struct PcRecord : std::enable_shared_from_this<PcRecord> {
    GstElement* pipeline = nullptr;
    GstElement* webrtc = nullptr;
    std::vector<gulong> handlers;
    std::size_t localLimit = 65536;

    std::recursive_mutex callbackMutex;  // held while a callback runs
    // Held from handing out a local description until webrtcbin has its set-local step queued, so that a
    // quick answer to it cannot be queued first (webrtcbin refuses an answer before its offer is set).
    std::recursive_mutex describingMutex;
    std::function<void(Description)> descriptionCallback;
    std::function<void(Candidate)> candidateCallback;
    std::function<void(PeerConnectionState)> stateCallback;
    std::function<void(std::shared_ptr<DataChannel>)> channelCallback;

    std::mutex mutex;  // guards the fields below
    std::vector<std::string> localMids;
    std::vector<std::string> remoteMids;
    std::size_t sendLimit = kWholeMessageLimit;
    bool split = false;
    bool remoteSet = false;
    bool channelOpened = false;
    bool offerStarted = false;
    bool closed = false;
    int promisesInFlight = 0;
    std::condition_variable promisesDone;
    std::atomic<int> closingChannels{0};  // channels closed whose stream is still kept for the other side

    // The last reference may go on one of webrtcbin's own threads, which must not stop the element.
    ~PcRecord() {
        if (!pipeline) return;
        Reaper::instance().retire([pipeline = pipeline] {
            gst_element_set_state(pipeline, GST_STATE_NULL);
            gst_object_unref(pipeline);
            --livePipelines;
        });
    }
    bool isClosed() {
        std::lock_guard lock(mutex);
        return closed;
    }
    void reportState(PeerConnectionState state) {
        std::lock_guard lock(callbackMutex);
        if (stateCallback) stateCallback(state);
    }
    void fail(const std::string& why) {
        if (isClosed()) return;
        log("peer connection failed: " + why);
        reportState(PeerConnectionState::Failed);
    }
};

void countClosingChannel(const std::weak_ptr<PcRecord>& pc, int change) {
    if (auto locked = pc.lock()) locked->closingChannels += change;
}

// Resets the stream once the other side has closed, or (toward a peer that does not announce its
// close) once nothing was buffered since quietSince for kQuietBeforeReset, or at the deadline; until
// then it looks again on the reaper.
void finishChannelClose(std::shared_ptr<DcRecord> record, std::chrono::steady_clock::time_point deadline,
                        std::chrono::steady_clock::time_point quietSince) {
    const auto now = std::chrono::steady_clock::now();
    bool done = record->peerClosed || now >= deadline;
    if (!done && !record->split) {
        guint64 buffered = 0;
        g_object_get(record->channel, "buffered-amount", &buffered, nullptr);
        if (buffered != 0) quietSince = now;
        done = now - quietSince >= kQuietBeforeReset;
    }
    if (!done) {
        Reaper::instance().retire([record = std::move(record), deadline,
                                   quietSince] { finishChannelClose(record, deadline, quietSince); },
                                  kClosePoll);
        return;
    }
    gst_webrtc_data_channel_close(record->channel);
    countClosingChannel(record->pc, -1);
}

// Stops the pipeline once no closed channel keeps its stream any longer (or at the deadline); after a
// channel was open, a second later, so that what was sent last (the closing piece, the channel's own
// close, which a browser sees only that way) leaves first.
void stopPipeline(std::shared_ptr<PcRecord> record, std::chrono::steady_clock::time_point deadline) {
    if (record->closingChannels > 0 && std::chrono::steady_clock::now() < deadline) {
        Reaper::instance().retire([record = std::move(record), deadline] { stopPipeline(record, deadline); },
                                  kClosePoll);
        return;
    }
    bool linger = false;
    {
        std::lock_guard lock(record->mutex);
        linger = record->channelOpened;
    }
    Reaper::instance().retire([record] { gst_element_set_state(record->pipeline, GST_STATE_NULL); },
                              std::chrono::milliseconds(linger ? 1000 : 0));
}

void markOpened(const std::weak_ptr<PcRecord>& pc) {
    if (auto locked = pc.lock()) {
        std::lock_guard lock(locked->mutex);
        locked->channelOpened = true;
    }
}

// Known once the remote description is set, which comes before any channel opens or carries data.
void DcRecord::learnLimits() {
    auto locked = pc.lock();
    if (!locked) return;
    std::lock_guard lock(locked->mutex);
    if (!locked->remoteSet) return;
    localLimit = locked->localLimit;
    split = locked->split;
    sendLimit = locked->sendLimit;
    limitsKnown = true;
}

// A promise reply step; the box keeps the record alive until webrtcbin answers or drops the promise.
enum class Step { OfferMade, AnswerMade, RemoteSet, LocalSet };

struct PromiseBox {
    std::shared_ptr<PcRecord> pc;
    Step step;
    bool remoteIsOffer = false;
    std::atomic<bool> answered{false};

    // Once per promise: on its reply, or when it is dropped without one (maybe on another thread).
    void settle() {
        if (answered.exchange(true)) return;
        {
            std::lock_guard lock(pc->mutex);
            --pc->promisesInFlight;
        }
        pc->promisesDone.notify_all();
    }
};

void handlePromise(GstPromise* promise, PromiseBox& box);

// Emits an action signal of webrtcbin whose last argument is a promise answered by the step.
template <typename Argument>
void emitWithPromise(const std::shared_ptr<PcRecord>& pc, const char* signal, Argument argument, Step step,
                     bool remoteIsOffer = false) {
    {
        std::lock_guard lock(pc->mutex);
        ++pc->promisesInFlight;
    }
    auto* box = new PromiseBox{pc, step, remoteIsOffer};
    GstPromise* promise = gst_promise_new_with_change_func(
        [](GstPromise* promise, gpointer data) {
            auto* box = static_cast<PromiseBox*>(data);
            handlePromise(promise, *box);
            box->settle();
        },
        box,
        [](gpointer data) {
            auto* box = static_cast<PromiseBox*>(data);
            box->settle();
            delete box;
        });
    g_signal_emit_by_name(pc->webrtc, signal, argument, promise);
    gst_promise_unref(promise);
}

void publishLocal(const std::shared_ptr<PcRecord>& pc, GstWebRTCSessionDescription* description) {
    gchar* text = gst_sdp_message_as_text(description->sdp);
    std::string sdpText = text ? text : "";
    g_free(text);
    {
        std::lock_guard lock(pc->mutex);
        pc->localMids = sdp::mediaIds(sdpText);
    }
    // webrtcbin hands larger incoming messages on in parts, so no peer may send more than 65,536 bytes at
    // once; peers of this backend send more in pieces.
    Description local{sdp::withSplitAttribute(
                          sdp::withMaxMessageSize(sdpText, std::min(pc->localLimit, kWholeMessageLimit))),
                      description->type == GST_WEBRTC_SDP_TYPE_OFFER ? "offer" : "answer"};
    // Handed out before webrtcbin applies it, so that no candidate of it can overtake it.
    std::lock_guard describing(pc->describingMutex);
    {
        std::lock_guard lock(pc->callbackMutex);
        if (pc->descriptionCallback) pc->descriptionCallback(std::move(local));
    }
    emitWithPromise(pc, "set-local-description", description, Step::LocalSet);
}

void handlePromise(GstPromise* promise, PromiseBox& box) {
    const auto& pc = box.pc;
    if (pc->isClosed()) return;
    if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED) {
        pc->fail("no reply from webrtcbin");
        return;
    }
    const GstStructure* reply = gst_promise_get_reply(promise);
    if (reply && gst_structure_has_field(reply, "error")) {
        GError* error = nullptr;
        gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr);
        pc->fail(error ? error->message : "webrtcbin refused the step");
        if (error) g_error_free(error);
        return;
    }
    switch (box.step) {
        case Step::OfferMade:
        case Step::AnswerMade: {
            GstWebRTCSessionDescription* description = nullptr;
            const char* field = box.step == Step::OfferMade ? "offer" : "answer";
            if (!reply || !gst_structure_get(reply, field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description,
                                             nullptr) || !description) {
                pc->fail("webrtcbin made no description");
                return;
            }
            publishLocal(pc, description);
            gst_webrtc_session_description_free(description);
            break;
        }
        case Step::RemoteSet:
            if (box.remoteIsOffer)
                emitWithPromise(pc, "create-answer", static_cast<GstStructure*>(nullptr), Step::AnswerMade);
            break;
        case Step::LocalSet:
            break;
    }
}

void onIceCandidate(GstElement*, guint mline, gchar* candidate, gpointer data) {
    auto pc = lockWeak<PcRecord>(data);
    if (!pc || !candidate) return;
    std::vector<std::string> mids;
    {
        std::lock_guard lock(pc->mutex);
        if (pc->closed) return;
        mids = pc->localMids;
    }
    Candidate local = sdp::toAttribute(mline, candidate, mids);
    if (local.line.empty()) return;  // the end of candidates: the Parts' form has none
    std::lock_guard lock(pc->callbackMutex);
    if (pc->candidateCallback) pc->candidateCallback(std::move(local));
}

void onConnectionState(GstElement* webrtc, GParamSpec*, gpointer data) {
    auto pc = lockWeak<PcRecord>(data);
    if (!pc || pc->isClosed()) return;
    GstWebRTCPeerConnectionState state = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
    g_object_get(webrtc, "connection-state", &state, nullptr);
    switch (state) {
        case GST_WEBRTC_PEER_CONNECTION_STATE_NEW: pc->reportState(PeerConnectionState::New); break;
        case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING: pc->reportState(PeerConnectionState::Connecting); break;
        case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED: pc->reportState(PeerConnectionState::Connected); break;
        case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED:
            pc->reportState(PeerConnectionState::Disconnected);
            break;
        case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED: pc->reportState(PeerConnectionState::Failed); break;
        case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED: pc->reportState(PeerConnectionState::Closed); break;
    }
}

void onIncomingChannel(GstElement*, GObject* channel, gpointer data) {
    auto pc = lockWeak<PcRecord>(data);
    if (!pc || pc->isClosed()) return;
    auto wrapped = std::make_shared<WebrtcbinDataChannel>(GST_WEBRTC_DATA_CHANNEL(channel), pc);
    std::lock_guard lock(pc->callbackMutex);
    if (pc->channelCallback) pc->channelCallback(std::move(wrapped));
}

std::string escaped(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

std::string hostPart(const IceServer& server) {
    const bool v6 = server.host.find(':') != std::string::npos;
    return (v6 ? "[" + server.host + "]" : server.host) + ":" + std::to_string(server.port);
}

class WebrtcbinPeerConnection final : public PeerConnection {
public:
    explicit WebrtcbinPeerConnection(const Configuration& configuration) : record_(std::make_shared<PcRecord>()) {
        initGstreamer();
        record_->localLimit = configuration.maxMessageSize;
        record_->pipeline = gst_pipeline_new(nullptr);
        if (record_->pipeline) ++livePipelines;
        record_->webrtc = gst_element_factory_make("webrtcbin", nullptr);
        if (!record_->pipeline || !record_->webrtc) {
            if (record_->webrtc) gst_object_unref(record_->webrtc);
            record_->webrtc = nullptr;
            throw std::runtime_error("webrtcbin is not available (GStreamer plugins missing)");
        }
        gst_bin_add(GST_BIN(record_->pipeline), record_->webrtc);
        g_object_set(record_->webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
        configureIce(configuration);
        auto& h = record_->handlers;
        h.push_back(connectWeak(record_->webrtc, "on-ice-candidate", G_CALLBACK(onIceCandidate), record_));
        h.push_back(connectWeak(record_->webrtc, "notify::connection-state", G_CALLBACK(onConnectionState), record_));
        h.push_back(connectWeak(record_->webrtc, "on-data-channel", G_CALLBACK(onIncomingChannel), record_));
        if (gst_element_set_state(record_->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
            throw std::runtime_error("webrtcbin did not start");
    }
    ~WebrtcbinPeerConnection() override { close(); }

    void onLocalDescription(std::function<void(Description)> callback) override {
        std::lock_guard lock(record_->callbackMutex);
        record_->descriptionCallback = std::move(callback);
    }
    void onLocalCandidate(std::function<void(Candidate)> callback) override {
        std::lock_guard lock(record_->callbackMutex);
        record_->candidateCallback = std::move(callback);
    }
    void onStateChange(std::function<void(PeerConnectionState)> callback) override {
        std::lock_guard lock(record_->callbackMutex);
        record_->stateCallback = std::move(callback);
    }
    void onDataChannel(std::function<void(std::shared_ptr<DataChannel>)> callback) override {
        std::lock_guard lock(record_->callbackMutex);
        record_->channelCallback = std::move(callback);
    }

    void setRemoteDescription(const Description& description) override {
        GstWebRTCSDPType type;
        if (description.type == "offer")
            type = GST_WEBRTC_SDP_TYPE_OFFER;
        else if (description.type == "answer")
            type = GST_WEBRTC_SDP_TYPE_ANSWER;
        else
            throw std::invalid_argument("description type is neither offer nor answer");
        GstSDPMessage* message = nullptr;
        gst_sdp_message_new(&message);
        if (gst_sdp_message_parse_buffer(reinterpret_cast<const guint8*>(description.sdp.data()),
                                         static_cast<guint>(description.sdp.size()), message) != GST_SDP_OK ||
            gst_sdp_message_medias_len(message) == 0 || !gst_sdp_message_get_version(message)) {
            gst_sdp_message_free(message);
            throw std::invalid_argument("session description does not parse");
        }
        {
            std::lock_guard lock(record_->mutex);
            if (record_->closed) {
                gst_sdp_message_free(message);
                throw std::logic_error("peer connection closed");
            }
            record_->remoteMids = sdp::mediaIds(description.sdp);
            record_->split = sdp::offersSplit(description.sdp);
            record_->sendLimit = sdp::sendLimit(description.sdp);
            record_->remoteSet = true;
        }
        GstWebRTCSessionDescription* remote = gst_webrtc_session_description_new(type, message);
        std::lock_guard describing(record_->describingMutex);
        emitWithPromise(record_, "set-remote-description", remote, Step::RemoteSet, type == GST_WEBRTC_SDP_TYPE_OFFER);
        gst_webrtc_session_description_free(remote);
    }

    void addRemoteCandidate(const Candidate& candidate) override {
        std::vector<std::string> mids;
        {
            std::lock_guard lock(record_->mutex);
            if (!record_->remoteSet) throw std::logic_error("candidate before the remote description");
            mids = record_->remoteMids;
        }
        unsigned mline = 0;
        std::string text;
        if (!sdp::fromAttribute(candidate, mids, mline, text))
            throw std::invalid_argument("not a candidate of a known media section");
        if (text.empty()) return;
        g_signal_emit_by_name(record_->webrtc, "add-ice-candidate", mline, text.c_str());
    }

    std::shared_ptr<DataChannel> createDataChannel(const std::string& label) override {
        GstWebRTCDataChannel* channel = nullptr;
        g_signal_emit_by_name(record_->webrtc, "create-data-channel", label.c_str(), nullptr, &channel);
        if (!channel) throw std::runtime_error("webrtcbin made no data channel");
        auto wrapped = std::make_shared<WebrtcbinDataChannel>(channel, record_);
        gst_object_unref(channel);
        bool makeOffer = false;
        {
            std::lock_guard lock(record_->mutex);
            makeOffer = !record_->offerStarted && !record_->remoteSet;
            record_->offerStarted = true;
        }
        if (makeOffer) emitWithPromise(record_, "create-offer", static_cast<GstStructure*>(nullptr), Step::OfferMade);
        return wrapped;
    }

    void resetCallbacks() override {
        std::lock_guard lock(record_->callbackMutex);
        record_->descriptionCallback = nullptr;
        record_->candidateCallback = nullptr;
        record_->stateCallback = nullptr;
        record_->channelCallback = nullptr;
    }

    void close() override {
        {
            std::lock_guard lock(record_->mutex);
            if (record_->closed) return;
            record_->closed = true;
        }
        for (gulong id : record_->handlers) g_signal_handler_disconnect(record_->webrtc, id);
        record_->handlers.clear();
        // The record stays alive on the reaper until webrtcbin has answered every promise and its
        // closed channels have let their streams go.
        Reaper::instance().retire([record = record_] {
            {
                std::unique_lock lock(record->mutex);
                record->promisesDone.wait_for(lock, std::chrono::seconds(5),
                                              [&] { return record->promisesInFlight == 0; });
            }
            stopPipeline(record, std::chrono::steady_clock::now() + kPeerCloseWait + std::chrono::seconds(1));
        });
    }

private:
    void configureIce(const Configuration& configuration) {
        bool haveStun = false;
        for (const auto& server : configuration.iceServers) {
            if (server.kind == IceServer::Kind::Stun) {
                if (haveStun) {
                    log("only one STUN server is used; ignored: " + server.host);
                    continue;
                }
                haveStun = true;
                const std::string url = "stun://" + hostPart(server);
                g_object_set(record_->webrtc, "stun-server", url.c_str(), nullptr);
            } else {
                std::string url = server.transport == IceServer::Transport::Tls ? "turns://" : "turn://";
                url += escaped(server.username) + ":" + escaped(server.password) + "@" + hostPart(server);
                if (server.transport == IceServer::Transport::Tcp) url += "?transport=tcp";
                gboolean added = FALSE;
                g_signal_emit_by_name(record_->webrtc, "add-turn-server", url.c_str(), &added);
                if (!added) log("TURN server refused: " + server.host);
            }
        }
        GstWebRTCICE* ice = nullptr;
        g_object_get(record_->webrtc, "ice-agent", &ice, nullptr);
        if (!ice) return;
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "agent")) {
            GObject* agent = nullptr;
            g_object_get(ice, "agent", &agent, nullptr);
            if (agent) {
                // Keep-alive checks make a vanished peer fail its ICE checks instead of lingering.
                g_object_set(agent, "upnp", FALSE, "keepalive-conncheck", TRUE, nullptr);
                g_object_unref(agent);
            }
        }
        if (loopbackOnly) {
            gboolean added = FALSE;
            g_signal_emit_by_name(ice, "add-local-ip-address", "127.0.0.1", &added);
        }
        gst_object_unref(ice);
    }

    std::shared_ptr<PcRecord> record_;
};

class WebrtcbinBackend final : public Backend {
public:
    std::shared_ptr<PeerConnection> createPeerConnection(const Configuration& configuration) override {
        return std::make_shared<WebrtcbinPeerConnection>(configuration);
    }
};

}  // namespace

std::shared_ptr<Backend> makeWebrtcbinBackend() { return std::make_shared<WebrtcbinBackend>(); }

std::shared_ptr<Backend> makeDefaultBackend() { return makeWebrtcbinBackend(); }

void setLoopbackCandidates(bool on) { loopbackOnly = on; }

void finishClosing() { Reaper::instance().drain(); }

std::size_t livePeerConnections() { return livePipelines; }

bool warmUp() {
    try {
        initGstreamer();
        auto connection = makeWebrtcbinBackend()->createPeerConnection({});
        std::mutex mutex;
        std::condition_variable done;
        bool described = false;
        connection->onLocalDescription([&](Description) {
            std::lock_guard lock(mutex);
            described = true;
            done.notify_all();
        });
        auto channel = connection->createDataChannel("warm-up");
        {
            std::unique_lock lock(mutex);
            done.wait_for(lock, std::chrono::seconds(10), [&] { return described; });
        }
        connection->resetCallbacks();
        connection->close();
        return described;
    } catch (const std::exception& error) {
        log(std::string("warm-up failed: ") + error.what());
        return false;
    }
}

}  // namespace pelmora::net::rtc
