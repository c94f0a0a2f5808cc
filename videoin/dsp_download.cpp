// The DSP firmware download: the temporary segment file, the firmware
// file's header, segment headers and their checks, and each segment's way
// into the DSP with its CRC check and code transfer.
#include "videoin/dsp_download.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "debugger/console.h"
#include "videoin/decoder.h"
#include "videoin/dsp_host.h"
#include "platform/platform.h"
#include "decoder_regs/register_database.h"
#include "videoin/shuttle.h"
#include "videoin/vip_dma.h"

// Turns a firmware file into a running DSP in one strictly sequential pass: file header, then
// every segment header, then the data of each segment in order. Each segment is read into one
// shared buffer and rewritten as hex text into one temporary file, because the injector takes a
// file name. Segment 1 is placed with the DSP held and then run. Later segments depend on it, as
// their check and their placing are host commands that the DSP answers. The first step that fails
// ends the download with 0, and only the number of the next temporary name carries over to the
// next one.
DSP_DOWNLOAD_SERVICES dsp_download_services = {};

namespace {
constexpr const char* TEMP_NAME_FORMAT = "_~K2DIAG.%03u";
constexpr u32 TEMP_NAMES = 1000;
// A name such as "_~K2DIAG.007" takes 12 characters and a terminator, 13 bytes; dl_temp_file_name
// still copies all 16 into the caller's buffer.
constexpr size_t TEMP_NAME_SIZE = 16;
constexpr u32 CHANNEL = 14;
constexpr u32 CHANNEL_MASK = 1u << CHANNEL;
constexpr u32 WAIT_PERIOD_MS = 1000;
constexpr u32 HOLD_DSP = 0x40000;  // TC_DOWNLOAD: TC_RESET_MODE 2
constexpr u32 RUN_DSP = 0;
constexpr u32 FB_INT0_EN = 0x200;  // INT_CNTL
constexpr u32 CHECK_CRC = 0xC1, CODE_TRANSFER = 0xC2;
// 0xA5C1 has the same low byte as CHECK_CRC, so dsphc_send's waiting line shows ID 193 for both.
constexpr u32 DOWNLOAD_COMPLETED = 0xA5C1, RUN_FIRMWARE = 0x152;
// The failure message in check_segment has the number 5 written out, so the two must change
// together.
constexpr u32 TRIES = 5;
constexpr size_t HEADER_BYTES = 16, SEGMENT_HEADER_BYTES = 12;
constexpr u32 SEGMENT_ALIGN = 32;
constexpr int TYPE_TEXT = 0, TYPE_BINARY = 1;
constexpr const char* CRC_NAME = "'check_CRC'";
constexpr const char* TRANSFER_NAME = "'code_transfer'";
constexpr const char* COMPLETED_NAME = "\"download completed\"";

// The number the next name is tried with. It runs on across downloads and wraps from 999 to 0.
u32 temp_counter = 0;
// Also the result of dl_temp_file_name when the caller gives no buffer; the next call overwrites
// it.
char temp_name[TEMP_NAME_SIZE];

struct FileHeader {
    u32 device, vendor, revision, segments;
};
struct SegmentHeader {
    u32 bytes, destination, crc;
};

// Built byte by byte, so the result does not depend on the host's byte order: 78 56 34 12 gives
// 0x12345678.
u32 le32(const u8* at) { return u32(at[0]) | u32(at[1]) << 8 | u32(at[2]) << 16 | u32(at[3]) << 24; }
// The inverse of le32. With it the text form fills the buffer with the same bytes as the binary
// form.
void put_le32(u8* at, u32 v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<u8>(v >> (8 * i));
}

// One " %x" value of the text form: a token that is no number is passed
// over and its value left as it was.  False at the end of the file.
bool read_hex(std::FILE* f, u32* value) {
    unsigned v = 0;
    const int r = std::fscanf(f, " %x", &v);
    if (r == 1) {
        *value = v;
        return true;
    }
    if (r == EOF) return false;
    // Here r is 0 and the token is still in the stream; without this skip the next call would stop
    // at it again. A suppressed conversion is not counted, so a successful skip returns 0 and only
    // EOF means the end.
    return std::fscanf(f, "%*s") != EOF;
}
bool read_hex_values(std::FILE* f, u32* values, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (!read_hex(f, &values[i])) {
            dbgPrintf("***ERROR: Unexpected end of (.hex) file\n");
            return false;
        }
    return true;
}

bool read_file_header(int type, std::FILE* f, FileHeader* h) {
    // The zeros matter for the text form: a token that is no number leaves its field 0, and a
    // segment count of 0 is refused later.
    u32 v[4] = {};
    if (type == TYPE_BINARY) {
        u8 bytes[HEADER_BYTES];
        if (std::fread(bytes, 1, HEADER_BYTES, f) != HEADER_BYTES) {
            dbgPrintf("***ERROR: Cannot read complete File Header\n");
            return false;
        }
        for (int i = 0; i < 4; ++i) v[i] = le32(bytes + 4 * i);
        dbgPrintf("------- (bin) File Header ---\n");
    } else {
        if (!read_hex_values(f, v, 4)) return false;
        dbgPrintf("------- (hex) File Header ---\n");
    }
    *h = {v[0], v[1], v[2], v[3]};
    dbgPrintf("devID = 0x%08X ", h->device);
    dbgPrintf("venID = 0x%08X ", h->vendor);
    dbgPrintf("revID = 0x%08X ", h->revision);
    // Of the four fields only the segment count steers the download; the other three are just
    // printed.
    dbgPrintf("nSegs = 0x%08X\n", h->segments);
    return true;
}

// The caller must have checked count against the size of the array, as nothing here limits it.
// Segments are numbered from 1, so segment s is in headers[s - 1].
bool read_segment_headers(int type, std::FILE* f, u32 count, SegmentHeader* headers) {
    for (u32 s = 1; s <= count; ++s) {
        u32 v[3] = {};
        if (type == TYPE_BINARY) {
            u8 bytes[SEGMENT_HEADER_BYTES];
            if (std::fread(bytes, 1, SEGMENT_HEADER_BYTES, f) != SEGMENT_HEADER_BYTES) {
                dbgPrintf("***ERROR: Cannot read complete Segment-%u Header\n", s);
                return false;
            }
            for (int i = 0; i < 3; ++i) v[i] = le32(bytes + 4 * i);
        } else if (!read_hex_values(f, v, 3)) {
            return false;
        }
        SegmentHeader& h = headers[s - 1];
        h = {v[0], v[1], v[2]};
        dbgPrintf("- Segment-%u ", s);
        dbgPrintf("nBytes = 0x%08X ", h.bytes);
        dbgPrintf("dlDest = 0x%08X ", h.destination);
        dbgPrintf("CRC = 0x%08X\n", h.crc);
    }
    return true;
}

// Every segment fits the buffer in whole 32-byte blocks, the first one goes
// to 0, and there is something to download: a segment of 0 bytes would
// start a transfer that never completes.
bool segments_acceptable(u32 count, const SegmentHeader* headers) {
    // This test also has to come before the look at headers[0] below, which would otherwise read a
    // header that was not in the file.
    if (count == 0) {
        dbgPrintf("***ERROR: No segments in file.\n");
        return false;
    }
    for (u32 s = 1; s <= count; ++s) {
        const u32 bytes = headers[s - 1].bytes;
        // Besides the buffer, this limit protects the host commands, which carry the size in bits
        // 31..16: the largest size, 0x4000, fits there.
        if (bytes > DSP_SEGMENT_BYTES) {
            dbgPrintf("***ERROR: Segment-%u bigger than 16KB.\n", s);
            return false;
        }
        // A size of 100 leaves 4 and is refused. Multiples of 32 are also multiples of 4, which
        // the word loops of read_segment and write_temp_file rely on.
        if (bytes % SEGMENT_ALIGN != 0) {
            dbgPrintf("***ERROR: Segment-%u size not divisible by 32.\n", s);
            return false;
        }
        if (bytes == 0) {
            dbgPrintf("***ERROR: Segment-%u size is 0.\n", s);
            return false;
        }
    }
    // The loader is put at the start of program memory by move_loader and gets no code transfer,
    // so its destination field is never sent to the DSP.
    if (headers[0].destination != 0) {
        dbgPrintf("***ERROR: Segment-1 destination different than 0.\n");
        return false;
    }
    return true;
}

// Relies on segments_acceptable having limited bytes to the buffer's size.
bool read_segment(int type, std::FILE* f, u32 s, u32 bytes, u8* segment) {
    if (type == TYPE_BINARY) {
        const size_t got = std::fread(segment, 1, bytes, f);
        if (got == bytes) return true;
        // Saved at once, because the printing below may change errno.
        const int error = errno;
        dbgPrintf("***ERROR: Cannot read Segment-%u (0x%x != 0x%x)\n", s, bytes, static_cast<u32>(got));
        if (std::feof(f))
            dbgPrintf("Reason: End of File!\n");
        else
            dbgPrintf("Reason: %s\n", std::strerror(error));
        return false;
    }
    for (u32 at = 0; at < bytes; at += 4) {
        // Starts from what the buffer holds, so a token that is no number leaves these four bytes
        // unchanged: zeros from calloc at first, later the data of the segment before.
        u32 word = le32(segment + at);
        if (!read_hex_values(f, &word, 1)) return false;
        put_le32(segment + at, word);
    }
    return true;
}

// The segment as "%08X" lines, rewritten through the file we created.
bool write_temp_file(std::FILE* temp, const char* name, const u8* segment, u32 bytes) {
    // The same file serves every segment. Without emptying it, a shorter segment would be followed
    // by the tail of the longer one before it.
    if (!plat_empty_file(temp)) {
        dbgPrintf("***ERROR: Unable to open temporary file\n");
        return false;
    }
    bool ok = true;
    for (u32 at = 0; at < bytes && ok; at += 4) ok = std::fprintf(temp, "%08X\n", le32(segment + at)) > 0;
    // The injector opens the file by name while this stream stays open, so the text must leave the
    // stream's buffer first.
    if (!ok || std::fflush(temp) != 0) {
        dbgPrintf("***ERROR: Failed to write %s\n", name);
        return false;
    }
    return true;
}

void start_transfer(u32 bytes, u32 source, u32 destination) {
    const u32 command = sb_make_command(SB_NORMAL, CHANNEL, bytes, source, destination);
    decoder_write_reg(qrl_decoder::TC_SOURCE, source);
    decoder_write_reg(qrl_decoder::TC_DESTINATION, destination);
    // The command is written last, when the source and destination it works with are in place.
    decoder_write_reg(qrl_decoder::TC_COMMAND, command);
    dbgPrintf("SRC=0x%08X DST=0x%08X CMND=0x%08X\n", source, destination, command);
}

void inject(const char* name, u32 bytes) {
    // Looked up at each injection, so a program can set its own injector at any time before the
    // download.
    auto* injection = dsp_download_services.inject != nullptr ? dsp_download_services.inject : fifo_inject_file_nofollow;
    injection(name, bytes, FIFO_D, 0);
}

// Segment 1, the loader, goes through FIFO D into program memory and from
// there into data memory A for its check, with the DSP held meanwhile and
// released to run it afterwards.  False when the operator gave up a wait.
bool move_loader(const char* name, u32 bytes) {
    decoder_write_reg(qrl_decoder::TC_DOWNLOAD, HOLD_DSP);
    // The transfer is started before the injection and then takes from FIFO D what the injection
    // puts in.
    start_transfer(bytes, SB_FIFO_D, SB_PROGRAM_MEMORY);
    inject(name, bytes);
    if (!sb_wait_done(CHANNEL_MASK, WAIT_PERIOD_MS)) return false;
    // Reads the loader back out of program memory, so the CRC check covers what really arrived
    // there and not just what was sent.
    start_transfer(bytes, SB_PROGRAM_MEMORY, SB_MEMORY_A);
    if (!sb_wait_done(CHANNEL_MASK, WAIT_PERIOD_MS)) return false;
    decoder_write_reg(qrl_decoder::TC_DOWNLOAD, RUN_DSP);
    return true;
}

// A later segment goes through FIFO D into data memory A.
bool move_segment(const char* name, u32 bytes) {
    start_transfer(bytes, SB_FIFO_D, SB_MEMORY_A);
    inject(name, bytes);
    return sb_wait_done(CHANNEL_MASK, WAIT_PERIOD_MS) != 0;
}

// Reads before writing so that the other interrupt enables stay set.
void enable_answer_interrupt() { RegisterDatabase.INT_CNTL.write(RegisterDatabase.INT_CNTL.read() | FB_INT0_EN); }

// Sends a download command; its answer, or nothing when the DSP gave none.
std::optional<u32> send(const char* name, u32 command, u32 argument) {
    u32 answer = 0;
    if (!dsphc_send(command, argument, &answer)) {
        dbgPrintf("***ERROR***: Host Command %s failed!\n", name);
        return std::nullopt;
    }
    return answer;
}
// Prints the answer; true when it is DSP_OK.
bool answer_ok(const char* name, u32 answer) {
    // The low byte is the status and the rest is information, printed here without shifting: 0x301
    // shows status 1 and info 768.
    const u8 status = static_cast<u8>(answer);
    dbgPrintf("Host Command %s: 0x%X (status:%u=%s, info:%u)\n", name, answer, status, dsphc_status_name(status),
              answer & ~0xFFu);
    return status == DSP_OK;
}

// Failed is worth another try; GaveUp means that the operator ended a wait, and it stops the
// download.
enum class Try { Passed, Failed, GaveUp };

Try try_segment(u32 s, const SegmentHeader& h, const char* name) {
    if (!(s == 1 ? move_loader(name, h.bytes) : move_segment(name, h.bytes))) return Try::GaveUp;
    enable_answer_interrupt();
    // Size, segment number and command share one word: 0x2000 bytes of segment 3 give 0x200003C1.
    // The CRC from the file goes along as the argument, and the DSP does the comparing.
    const std::optional<u32> answer = send(CRC_NAME, h.bytes << 16 | s << 8 | CHECK_CRC, h.crc);
    if (!answer) return Try::GaveUp;
    return answer_ok(CRC_NAME, *answer) ? Try::Passed : Try::Failed;
}

bool check_segment(u32 s, const SegmentHeader& h, const char* name) {
    // A retry repeats the whole way from the injection on, not just the check; the temporary file
    // still holds the segment.
    for (u32 t = 0; t < TRIES; ++t) {
        const Try r = try_segment(s, h, name);
        if (r == Try::Passed) return true;
        if (r == Try::GaveUp) return false;
    }
    dbgPrintf("***ERROR***: Inject and CRC check for Segment-%u 5 times failed!\n", s);
    return false;
}

// Must follow a passed check and come before the next segment, which is moved into data memory A
// over this one.
bool transfer_code(u32 s, const SegmentHeader& h) {
    enable_answer_interrupt();
    const std::optional<u32> answer = send(TRANSFER_NAME, h.bytes << 16 | s << 8 | CODE_TRANSFER, h.destination);
    return answer && answer_ok(TRANSFER_NAME, *answer);
}

bool download_segment(int type, std::FILE* file, u8* segment, u32 s, const SegmentHeader& h, const char* name,
                      std::FILE* temp) {
    // The order of the terms is the order of the work, and the first false one skips the rest.
    // Segment 1 already sits in program memory and needs no code transfer.
    return read_segment(type, file, s, h.bytes, segment) && write_temp_file(temp, name, segment, h.bytes) &&
           check_segment(s, h, name) && (s == 1 || transfer_code(s, h));
}

bool start_firmware() {
    enable_answer_interrupt();
    const std::optional<u32> answer = send(COMPLETED_NAME, DOWNLOAD_COMPLETED, 0);
    if (!answer || !answer_ok(COMPLETED_NAME, *answer)) return false;
    // For this second command any answer will do; its status is not looked at, unlike that of the
    // first.
    return send(COMPLETED_NAME, RUN_FIRMWARE, 0).has_value();
}

bool has_extension(const char* path, const char* extension) {
    // The last dot decides, and case does not matter: "fw.v2.BIN" counts as ".bin".
    const char* dot = std::strrchr(path, '.');
    return dot != nullptr && strcasecmp(dot, extension) == 0;
}
}  // namespace

const char* dl_temp_file_name(char* buffer, std::FILE** created) {
    const u32 first = temp_counter;
    for (;;) {
        std::snprintf(temp_name, sizeof temp_name, TEMP_NAME_FORMAT, temp_counter);
        // Advanced before the attempt, so the next call goes on with the following name whether
        // this one succeeds or not.
        temp_counter = (temp_counter + 1) % TEMP_NAMES;
        bool exists = false;
        *created = plat_create_new_file(temp_name, &exists);
        if (*created != nullptr) break;
        // Only a name already in use is worth another number. Starting at 998, the search tries
        // 998, 999, 0 and so on to 997, and then the counter is back at 998 and it ends.
        if (!exists || temp_counter == first) return nullptr;
    }
    if (buffer != nullptr) std::memcpy(buffer, temp_name, sizeof temp_name);
    return buffer != nullptr ? buffer : temp_name;
}

int dsp_download_image(int type, std::FILE* file, u8* segment, const char* temp_name_used, std::FILE* temp) {
    if (type != TYPE_TEXT && type != TYPE_BINARY) {
        dbgPrintf("***INTERNAL ERROR: Unknown DSP Firmware Download file type\n");
        return 0;
    }
    FileHeader header{};
    if (!read_file_header(type, file, &header)) return 0;
    // Must come before the headers are read, since the array below has room for DSP_MAX_SEGMENTS
    // only.
    if (header.segments > DSP_MAX_SEGMENTS) {
        dbgPrintf("***ERROR: Too many segments (%d)\n", static_cast<int>(header.segments));
        return 0;
    }
    SegmentHeader headers[DSP_MAX_SEGMENTS] = {};
    if (!read_segment_headers(type, file, header.segments, headers)) return 0;
    // All headers are checked before the first register write, so a file refused here leaves the
    // DSP untouched.
    if (!segments_acceptable(header.segments, headers)) return 0;
    for (u32 s = 1; s <= header.segments; ++s)
        if (!download_segment(type, file, segment, s, headers[s - 1], temp_name_used, temp)) return 0;
    return start_firmware() ? 1 : 0;
}

int dsp_download_firmware(const char* path) {
    int type = 0;
    const char* mode = nullptr;
    if (has_extension(path, ".bin")) {
        type = TYPE_BINARY, mode = "rb";
    } else if (has_extension(path, ".hex")) {
        type = TYPE_TEXT, mode = "r";
    } else {
        dbgPrintf("***ERROR: Unknown DSP Firmware Download file extension (.bin .hex)\n");
        return 0;
    }
    std::FILE* file = plat_open_regular_file(path, mode);
    if (file == nullptr) {
        dbgPrintf("***ERROR: Cannot open %s\n", path);
        return 0;
    }
    // Cleared memory, because read_segment can leave words of the text form as it finds them.
    u8* segment = static_cast<u8*>(std::calloc(DSP_SEGMENT_BYTES, 1));
    if (segment == nullptr) {
        dbgPrintf("***ERROR: Not enough memory.\n");
        std::fclose(file);
        return 0;
    }
    dbgPrintf("pCodeSeg = %p\n", static_cast<void*>(segment));
    char name[TEMP_NAME_SIZE];
    std::FILE* temp = nullptr;
    if (dl_temp_file_name(name, &temp) == nullptr) {
        dbgPrintf("***ERROR: Unable to create temporary file name\n");
        std::free(segment);
        std::fclose(file);
        return 0;
    }
    const int result = dsp_download_image(type, file, segment, name, temp);
    // Closed before it is removed, as some systems do not delete an open file. Success and failure
    // both come through here.
    std::fclose(temp);
    std::remove(name);
    std::free(segment);
    std::fclose(file);
    return result;
}

void dsp_download_reset_state() {
    // Clears the program's injector too, so later downloads use the library's own until it is set
    // again.
    dsp_download_services = {};
    temp_counter = 0;
    std::memset(temp_name, 0, sizeof temp_name);
}
