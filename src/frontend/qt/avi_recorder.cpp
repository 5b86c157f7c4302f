/*
 * Records frames into AVI files through a ring of slots shared by two threads. The emulation
 * thread takes a slot in BeginFrame, fills it with AddAudio and AddPicture without the lock, and
 * hands it over in EndFrame; the writer thread converts, encodes and muxes the oldest slot and
 * only then frees it. The lock guards the queue's counters, while the failed flag tells the
 * emulation side that the writer gave up. An AviPart owns one file's FFmpeg objects, and WriteSlot
 * replaces it when the next frame might not fit.
 */
#include "frontend/qt/avi_recorder.h"

#include <cstring>

#include <sys/stat.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
}

#include "frontend/qt/frame_pages.h"

namespace {
std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}
} // namespace

// One AVI file of the recording: its muxer and both encoders. Used by the writer thread only
// (and by Open and Close while the writer does not run).
struct AviPart {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* picture = nullptr;
    AVFrame* sound = nullptr;
    AVPacket* packet = nullptr;
    s64 videoPts = 0, audioPts = 0;
    // Set only once the muxer accepted the header; Finish flushes the encoders and writes a
    // trailer only then, so a half-opened part can be torn down by the same call.
    bool headerWritten = false;

    ~AviPart() { Finish(); }

    // Empty on success, else the reason (and nothing stays open).
    std::string Open(const std::string& path, u32 width, u32 height) {
        int r = avformat_alloc_output_context2(&format, nullptr, "avi", path.c_str());
        if (r < 0 || !format) return "cannot start the AVI file: " + AvError(r);
        const AVCodec* vc = avcodec_find_encoder(AV_CODEC_ID_FFV1);
        const AVCodec* ac = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
        if (!vc || !ac) return Fail("the FFV1 or PCM encoder is missing");
        videoStream = avformat_new_stream(format, nullptr);
        audioStream = avformat_new_stream(format, nullptr);
        video = avcodec_alloc_context3(vc);
        audio = avcodec_alloc_context3(ac);
        picture = av_frame_alloc();
        sound = av_frame_alloc();
        packet = av_packet_alloc();
        if (!videoStream || !audioStream || !video || !audio || !picture || !sound || !packet)
            return Fail("out of memory");
        video->width = (int)width;
        video->height = (int)height;
        video->pix_fmt = AV_PIX_FMT_0RGB32;
        video->time_base = AVRational{560190, 33513982};
        video->framerate = AVRational{33513982, 560190};
        video->gop_size = 1;
        if (format->oformat->flags & AVFMT_GLOBALHEADER) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        audio->sample_fmt = AV_SAMPLE_FMT_S16;
        audio->sample_rate = 44100;
        av_channel_layout_default(&audio->ch_layout, 2);
        audio->time_base = AVRational{1, 44100};
        if ((r = avcodec_open2(video, vc, nullptr)) < 0 || (r = avcodec_open2(audio, ac, nullptr)) < 0)
            return Fail("cannot start the encoders: " + AvError(r));
        // Copied after the encoders are opened, because opening may fill in extradata the muxer
        // needs.
        avcodec_parameters_from_context(videoStream->codecpar, video);
        avcodec_parameters_from_context(audioStream->codecpar, audio);
        videoStream->time_base = video->time_base;
        audioStream->time_base = audio->time_base;
        picture->format = video->pix_fmt;
        picture->width = video->width;
        picture->height = video->height;
        if (av_frame_get_buffer(picture, 0) < 0) return Fail("out of memory");
        // Rows are cleared one at a time since linesize may exceed width * 4. The zeroed picture
        // is what gets recorded, as black, until a first picture arrives.
        for (u32 y = 0; y < height; y++)
            std::memset(picture->data[0] + (size_t)y * (size_t)picture->linesize[0], 0, (size_t)width * 4);
        if ((r = avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0)
            return Fail("cannot create the file: " + AvError(r));
        if ((r = avformat_write_header(format, nullptr)) < 0)
            return Fail("cannot write the AVI header: " + AvError(r));
        headerWritten = true;
        return "";
    }

    std::string Fail(const std::string& why) {
        Finish();
        return why;
    }

    // Bytes in the file so far.
    u64 Size() const { return format && format->pb ? (u64)avio_tell(format->pb) : 0; }

    // Moves finished packets from an encoder to the file. EAGAIN (the encoder wants more input)
    // and EOF (it is flushed) both mean there is nothing left to fetch for now, so they count as
    // success.
    bool Drain(AVCodecContext* codec, AVStream* stream) {
        for (;;) {
            const int r = avcodec_receive_packet(codec, packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return false;
            // The muxer may have changed the stream's time base while writing the header, so
            // timestamps are converted here rather than assumed equal.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(format, packet) < 0) return false;
        }
    }

    bool WriteVideo() {
        picture->pts = videoPts++;
        return avcodec_send_frame(video, picture) >= 0 && Drain(video, videoStream);
    }

    // Four bytes make one stereo sample frame, so a full slot of 5880 bytes gives 1470; a trailing
    // fraction is not written, and an empty slot succeeds without a packet.
    bool WriteAudio(const u8* bytes, u32 count) {
        const u32 frames = count / 4;
        if (frames == 0) return true;
        av_frame_unref(sound);
        sound->format = AV_SAMPLE_FMT_S16;
        sound->sample_rate = 44100;
        av_channel_layout_default(&sound->ch_layout, 2);
        sound->nb_samples = (int)frames;
        if (av_frame_get_buffer(sound, 0) < 0) return false;
        std::memcpy(sound->data[0], bytes, (size_t)frames * 4);
        sound->pts = audioPts;
        audioPts += frames;
        return avcodec_send_frame(audio, sound) >= 0 && Drain(audio, audioStream);
    }

    // Writes the trailer (sizes and index) and closes; false when the end could not be written.
    bool Finish() {
        bool ok = true;
        if (format) {
            if (format->pb && headerWritten) {
                if (video) {
                    // A null frame puts the encoder in flush mode, and Drain then runs until EOF.
                    // Drain stands left of the && so that it runs even when an earlier step
                    // failed.
                    avcodec_send_frame(video, nullptr);
                    ok = Drain(video, videoStream) && ok;
                }
                if (audio) {
                    avcodec_send_frame(audio, nullptr);
                    ok = Drain(audio, audioStream) && ok;
                }
                ok = av_write_trailer(format) >= 0 && ok;
            }
            if (format->pb) ok = avio_closep(&format->pb) >= 0 && ok;
            headerWritten = false;
            avformat_free_context(format);
            format = nullptr;
        }
        // These calls accept null and reset the pointers, so a second Finish, from the destructor
        // or after Abort, finds nothing to do. The streams belonged to the format context and are
        // only forgotten.
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        av_frame_free(&picture);
        av_frame_free(&sound);
        av_packet_free(&packet);
        videoStream = audioStream = nullptr;
        return ok;
    }
};

AviRecorder::AviRecorder() = default;

AviRecorder::~AviRecorder() {
    Close();
}

u32 AviRecorder::SlotCount(u64 slotBytes) {
    // For 2048x1536 screens a slot takes 2048 * 3072 * 4 + 5880 = 25171704 bytes, which gives 63
    // slots; for 256x192 the quotient is 4035 and is capped at 180. A slot larger than the whole
    // budget still gets one.
    const u64 n = slotBytes ? 0x60000000ull / slotBytes : 180;
    return n < 1 ? 1 : (n > 180 ? 180 : (u32)n);
}

std::string AviRecorder::PartName(const std::string& base, const std::string& extension, u32 part) {
    return part == 0 ? base + extension : base + "_part" + std::to_string(part + 1) + extension;
}

std::string AviRecorder::CheckPath(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) return "it is a folder";
        return std::string(S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "it is a device"
                                                                      : "it is not a regular file") +
               ": an AVI file is written over at its start when it ends, and goes on past 2 GB in files "
               "named "
               "after it";
    }
    const size_t dot = path.rfind('.');
    // The dot must lie in the last path component: in "clips.d/run" the dot is at 5 and the name
    // starts at 8, so there is no extension. Without a slash, npos + 1 wraps to 0 and a dot
    // anywhere qualifies.
    if (dot == std::string::npos || dot < path.find_last_of('/') + 1)
        return "the file name has no extension (an AVI file goes on past 2 GB in NAME_part2.EXT)";
    return "";
}

std::string AviRecorder::Open(const std::string& path, u32 w, u32 h) {
    Close();
    if (std::string why = CheckPath(path); !why.empty()) return why;
    const size_t dot = path.rfind('.');
    if (w == 0 || h == 0) return "the picture has no size";
    base = path.substr(0, dot);
    extension = path.substr(dot);
    width = w;
    height = h * 2;
    partIndex = 0;
    part = std::make_unique<AviPart>();
    const std::string why = part->Open(path, width, height);
    if (!why.empty()) {
        part.reset();
        return why;
    }
    // The most one frame can add to a file: its picture uncompressed, its sound, the chunk
    // headers and the two index entries.
    const u64 imageBytes = (u64)width * height * 4;
    frameEstimate = imageBytes + AUDIO_SLOT_BYTES + 64;
    // The pool: allocated once; pages are touched only as frames fill them.
    pool = std::vector<Slot>(SlotCount(imageBytes + AUDIO_SLOT_BYTES));
    for (Slot& s : pool)
        s.video.reset(new u8[imageBytes]);
    current = head = queued = 0;
    stopping = false;
    failed.store(false, std::memory_order_release);
    failure.clear();
    open = true;
    writer = std::thread([this] { WriterLoop(); });
    return "";
}

void AviRecorder::BeginFrame() {
    if (!IsOpen()) {
        audioBytes = 0;
        return;
    }
    std::unique_lock<std::mutex> hold(lock);
    // Only when the writer is behind by the whole pool does the emulation wait.
    freeSignal.wait(hold, [this] { return queued < pool.size() || failed.load(std::memory_order_relaxed); });
    // The slot after the last queued one, wrapping around: with 180 slots, head 178 and 5 queued
    // it is 183 % 180 = 3. It stays the right one while the writer works, because head goes up as
    // queued goes down.
    current = (head + queued) % (u32)pool.size();
    pool[current].audioBytes = 0;
    pool[current].hasPicture = false;
}

void AviRecorder::AddAudio(const s16* samples, u32 sampleFrames) {
    if (!IsOpen() || !samples) return;
    Slot& s = pool[current];
    // Clamped to the slot: a frame that delivers more sound than two frames' worth loses the rest.
    const u32 room = AUDIO_SLOT_BYTES - s.audioBytes;
    const u32 bytes = sampleFrames > room / 4 ? room / 4 * 4 : sampleFrames * 4;
    std::memcpy(s.audio + s.audioBytes, samples, bytes);
    s.audioBytes += bytes;
}

// Queues the frame even when no page is available or its buffer is too short for both screens; the
// slot then carries sound only.
void AviRecorder::AddFrame(FramePages& pages) {
    if (!IsOpen()) return;
    if (const FramePages::Page* page = pages.Latest())
        AddPicture(page->pixels.size() >= (size_t)page->width * page->height * 2 * page->pixelBytes
                       ? page->pixels.data()
                       : nullptr,
                   page->width, page->height, page->rgba8888);
    EndFrame();
}

void AviRecorder::AddPicture(const void* pixels, u32 screenWidth, u32 screenHeight, bool rgba8888) {
    if (!IsOpen() || !pixels) return;
    // A picture of another size (after a resolution change) is not recorded; the frame's sound is.
    if (screenWidth != width || screenHeight * 2 != height) return;
    Slot& s = pool[current];
    std::memcpy(s.video.get(), pixels, (size_t)width * height * (rgba8888 ? 4 : 2));
    s.hasPicture = true;
    s.rgba8888 = rgba8888;
}

void AviRecorder::EndFrame() {
    if (!IsOpen()) return;
    {
        std::lock_guard<std::mutex> hold(lock);
        // Checked under the lock that Abort holds while it drops the queue, so no slot is counted
        // after the drop.
        if (failed.load(std::memory_order_relaxed)) return;
        queued++;
    }
    queuedSignal.notify_one();
}

void AviRecorder::WriterLoop() {
    for (;;) {
        u32 index;
        {
            std::unique_lock<std::mutex> hold(lock);
            queuedSignal.wait(hold, [this] { return queued > 0 || stopping; });
            // Reached with an empty queue only when stopping is set, so frames queued before Close
            // are still written.
            if (queued == 0) return;
            index = head;
        }
        if (!WriteSlot(pool[index])) return;
        {
            std::lock_guard<std::mutex> hold(lock);
            // Released only after the write: until here the slot counts as queued and BeginFrame
            // cannot hand it out again.
            head = (head + 1) % (u32)pool.size();
            queued--;
        }
        freeSignal.notify_one();
    }
}

bool AviRecorder::WriteSlot(Slot& s) {
    if (part->Size() + frameEstimate > partLimit) {
        // This frame could pass the limit: the file ends, the next part begins with the frame.
        const bool finished = part->Finish();
        partIndex++;
        auto next = std::make_unique<AviPart>();
        const std::string why = next->Open(PartName(base, extension, partIndex), width, height);
        if (!finished || !why.empty()) {
            Abort(finished ? why : "cannot finish the AVI file");
            return false;
        }
        part = std::move(next);
    }
    AVFrame* picture = part->picture;
    // The encoder may still hold a reference to the last picture. In that case this makes a
    // private copy with the old pixels kept, which a frame without a picture relies on.
    if (av_frame_make_writable(picture) < 0) {
        Abort("out of memory");
        return false;
    }
    if (s.hasPicture) {
        u8* dst = picture->data[0];
        const int stride = picture->linesize[0];
        for (u32 y = 0; y < height; y++) {
            u32* row = reinterpret_cast<u32*>(dst + (size_t)y * (size_t)stride);
            if (s.rgba8888) {
                const u32* src = reinterpret_cast<const u32*>(s.video.get()) + (size_t)y * width;
                for (u32 x = 0; x < width; x++) {
                    const u32 c = src[x]; // red in the low byte
                    // Red and blue trade places and alpha is dropped: 0xFF332211 becomes
                    // 0x00112233.
                    row[x] = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
                }
            } else {
                const u16* src = reinterpret_cast<const u16*>(s.video.get()) + (size_t)y * width;
                for (u32 x = 0; x < width; x++) {
                    const u32 c = src[x];
                    const u32 r = (c & 0x1F) << 3, g = ((c >> 5) & 0x1F) << 3, b = ((c >> 10) & 0x1F) << 3;
                    // The top three bits are repeated at the bottom so that the full range is
                    // reached: 31 gives 248 | 7 = 255, and 16 gives 128 | 4 = 132. Bit 15 is
                    // ignored.
                    row[x] = ((r | r >> 5) << 16) | ((g | g >> 5) << 8) | (b | b >> 5);
                }
            }
        }
    }
    // A frame without a new picture repeats the last one, so that the sound keeps its place.
    if (!part->WriteVideo() || !part->WriteAudio(s.audio, s.audioBytes)) {
        Abort("cannot write the AVI file");
        return false;
    }
    return true;
}

void AviRecorder::Abort(const std::string& why) {
    // The queue is dropped; the emulation goes on and ends the recording at its next frame.
    std::lock_guard<std::mutex> hold(lock);
    failure = why;
    if (part) part->Finish();
    queued = 0;
    // Set after the reason and the emptied queue are in place; the wake-up then lets a BeginFrame
    // blocked on a full pool see the flag and go on.
    failed.store(true, std::memory_order_release);
    freeSignal.notify_all();
}

std::string AviRecorder::FailureReason() {
    std::lock_guard<std::mutex> hold(lock);
    return failure;
}

// Does nothing unless Open succeeded, so the destructor and Open can call it at any time. After a
// failed write, open is still true, so the writer is joined and the pool released here as well.
void AviRecorder::Close() {
    if (!open) return;
    {
        std::lock_guard<std::mutex> hold(lock);
        // Set under the lock so that the writer cannot miss it between testing its condition and
        // going to sleep.
        stopping = true;
    }
    queuedSignal.notify_one();
    // The writer writes what is queued before it returns.
    writer.join();
    if (part) part->Finish();
    part.reset();
    pool.clear();
    open = false;
}
