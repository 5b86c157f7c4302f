#include "frontend/qt/avi_recorder.h"

#include <cstring>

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

AviRecorder::~AviRecorder() {
    Close();
}

std::string AviRecorder::Open(const std::string& path, u32 w, u32 h) {
    Close();
    if (path.rfind('.') == std::string::npos || path.rfind('.') < path.find_last_of('/') + 1)
        return "the file name has no extension";
    width = w;
    height = h * 2;
    int r = avformat_alloc_output_context2(&format, nullptr, "avi", path.c_str());
    if (r < 0 || !format) return "cannot start the AVI file: " + AvError(r);

    const AVCodec* vc = avcodec_find_encoder(AV_CODEC_ID_FFV1);
    const AVCodec* ac = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    if (!vc || !ac) {
        Close();
        return "the FFV1 or PCM encoder is missing";
    }
    videoStream = avformat_new_stream(format, nullptr);
    audioStream = avformat_new_stream(format, nullptr);
    video = avcodec_alloc_context3(vc);
    audio = avcodec_alloc_context3(ac);
    picture = av_frame_alloc();
    sound = av_frame_alloc();
    packet = av_packet_alloc();
    if (!videoStream || !audioStream || !video || !audio || !picture || !sound || !packet) {
        Close();
        return "out of memory";
    }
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
    if ((r = avcodec_open2(video, vc, nullptr)) < 0 || (r = avcodec_open2(audio, ac, nullptr)) < 0) {
        Close();
        return "cannot start the encoders: " + AvError(r);
    }
    avcodec_parameters_from_context(videoStream->codecpar, video);
    avcodec_parameters_from_context(audioStream->codecpar, audio);
    videoStream->time_base = video->time_base;
    audioStream->time_base = audio->time_base;

    picture->format = video->pix_fmt;
    picture->width = video->width;
    picture->height = video->height;
    if ((r = av_frame_get_buffer(picture, 0)) < 0) {
        Close();
        return "out of memory";
    }
    if ((r = avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0) {
        Close();
        return "cannot create the file: " + AvError(r);
    }
    if ((r = avformat_write_header(format, nullptr)) < 0) {
        Close();
        return "cannot write the AVI header: " + AvError(r);
    }
    headerWritten = true;
    videoPts = audioPts = 0;
    audioBytes = 0;
    return "";
}

void AviRecorder::AddAudio(const s16* samples, u32 sampleFrames) {
    if (!format || !samples) return;
    // Clamped to the slot: a frame that delivers more sound than two frames' worth loses the rest.
    const u32 room = AUDIO_SLOT_BYTES - audioBytes;
    u32 bytes = sampleFrames * 4;
    if (bytes > room) bytes = room;
    std::memcpy(audioSlot + audioBytes, samples, bytes);
    audioBytes += bytes;
}

bool AviRecorder::Drain(AVCodecContext* codec, AVStream* stream) {
    for (;;) {
        const int r = avcodec_receive_packet(codec, packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0) return false;
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (av_interleaved_write_frame(format, packet) < 0) return false;
    }
}

bool AviRecorder::WriteVideo() {
    if (av_frame_make_writable(picture) < 0) return false;
    picture->pts = videoPts++;
    return avcodec_send_frame(video, picture) >= 0 && Drain(video, videoStream);
}

bool AviRecorder::WriteAudio() {
    const u32 frames = audioBytes / 4;
    if (frames == 0) return true;
    av_frame_unref(sound);
    sound->format = AV_SAMPLE_FMT_S16;
    sound->sample_rate = 44100;
    av_channel_layout_default(&sound->ch_layout, 2);
    sound->nb_samples = (int)frames;
    if (av_frame_get_buffer(sound, 0) < 0) return false;
    std::memcpy(sound->data[0], audioSlot, (size_t)frames * 4);
    sound->pts = audioPts;
    audioPts += frames;
    return avcodec_send_frame(audio, sound) >= 0 && Drain(audio, audioStream);
}

void AviRecorder::AddFrame(FramePages& pages) {
    if (!format) return;
    const FramePages::Page* page = pages.Latest();
    if (page && page->width == width && page->height * 2 == height) {
        u8* dst = picture->data[0];
        const int stride = picture->linesize[0];
        for (u32 y = 0; y < height; y++) {
            u32* row = reinterpret_cast<u32*>(dst + (size_t)y * (size_t)stride);
            if (page->rgba8888) {
                const u32* src = reinterpret_cast<const u32*>(page->pixels.data()) + (size_t)y * width;
                for (u32 x = 0; x < width; x++) {
                    const u32 c = src[x]; // red in the low byte
                    row[x] = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
                }
            } else {
                const u16* src = reinterpret_cast<const u16*>(page->pixels.data()) + (size_t)y * width;
                for (u32 x = 0; x < width; x++) {
                    const u32 c = src[x];
                    const u32 r = (c & 0x1F) << 3, g = ((c >> 5) & 0x1F) << 3, b = ((c >> 10) & 0x1F) << 3;
                    row[x] = ((r | r >> 5) << 16) | ((g | g >> 5) << 8) | (b | b >> 5);
                }
            }
        }
    }
    if (!WriteVideo() || !WriteAudio()) Fail();
    audioBytes = 0;
}

void AviRecorder::Fail() {
    Close();
}

void AviRecorder::Close() {
    if (format) {
        if (format->pb && headerWritten) {
            if (video) {
                avcodec_send_frame(video, nullptr);
                Drain(video, videoStream);
            }
            if (audio) {
                avcodec_send_frame(audio, nullptr);
                Drain(audio, audioStream);
            }
            av_write_trailer(format);
        }
        if (format->pb) avio_closep(&format->pb);
        headerWritten = false;
        avformat_free_context(format);
        format = nullptr;
    }
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    av_frame_free(&picture);
    av_frame_free(&sound);
    av_packet_free(&packet);
    videoStream = audioStream = nullptr;
}
