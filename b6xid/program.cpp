// b6xid's entry: parse, detect, open, print what was found, check every
// identifier of the command line, report the combined result and end with
// it as the exit code.
#include <cstdio>
#include <cstring>

#include "b6xid/b6xid.h"
#include "platform/platform.h"
#include "qrl/regmap.h"
#include "shell/keywait.h"
#include "shell/parser.h"
#include "shell/program_start.h"
#include "inc/zel_product.h"

namespace zp = zel_product;

namespace {
constexpr char B6XID_NAME[] = "B6XID";
constexpr char B6XID_VERSION[] = "1.15";
constexpr char B6XID_LOG_NAME[] = "B6XID.LOG";
constexpr int SEARCH_BUSES = 8;
constexpr u8 DISPLAY_CLASS = 3;
constexpr u16 DECODES_IO_AND_MEMORY = 0x0003;

const char* const B6XID_HELP[] = {
    "IGNORE_SHELLHELP",
    "INSERT_PROGNAME",
    "Syntax:",
    "{- | /}<options> <memory size>",
    "<options>:",
    "  -h              help (this screen)",
    "  -and            result is AND of identifiers",
    "  -idlist         dump identifier list",
    "  -or             result is OR of identifiers",
    "  -prod           result is treated as error if 0 for production",
    "  -test           display detection information",
    "  -nl             display test name list",
    "  -ps             production test status reporting (failures only)",
    "<identifiers>:",
    "   use -idlist to show list",
    "Notes:",
    " -return code = 1 if all given identifiers match hardware",
    " -return code = 0 if not",
    "",
};

// The cast relies on b6xid_main having stored the address of its B6xidOptions in program_options
// before the parser runs.
B6xidOptions& options_of(SHELL_CL* c) { return *static_cast<B6xidOptions*>(get_program_options(c)); }

bool same_word(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        const char x = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 32) : *a;
        const char y = *b >= 'a' && *b <= 'z' ? static_cast<char>(*b - 32) : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

// The first display function of the maker beside the adapter that decodes
// I/O and memory and carries a second-function id.
u16 find_second_function() {
    // A header register with bit 7 clear means a single-function board, so the bus is not scanned;
    // the returned 0 is printed as NONE.
    if ((QRL_regr8(qrl_reg::REG_HEADER) & 0x80) == 0) return 0;
    // The loop has no bound of its own: it ends when the scan finds no further device or when an
    // id is in the table. Devices that are filtered out still advance the index.
    for (int index = 0;; ++index) {
        u8 bus = 0, devfn = 0;
        if (pci_scan_device(zp::VENDOR_ID, 0, index, &bus, &devfn, SEARCH_BUSES) != PCI_SUCCESSFUL) return 0;
        u16 command = 0;
        u8 base_class = 0;
        pci_read_word(bus, devfn, qrl_pcicfg::COMMAND, &command);
        pci_read_byte(bus, devfn, qrl_pcicfg::CLASS, &base_class);
        // Both decode bits must be set: a command word of 0x0007 leaves 3 and passes, 0x0002
        // leaves 2 and is skipped.
        if ((command & DECODES_IO_AND_MEMORY) != DECODES_IO_AND_MEMORY || base_class != DISPLAY_CLASS) continue;
        u16 id = 0;
        pci_read_word(bus, devfn, qrl_pcicfg::DEVICE, &id);
        for (u16 second : zp::SECOND_FUNCTION_IDS)
            if (id == second) return id;
    }
}

void upper_copy(const char* id, char* out, size_t size) {
    size_t i = 0;
    // One place is kept for the terminator, so the caller's 128 bytes hold at most 127 characters
    // and longer text is cut. The copy is for printing only; the checks receive the original
    // argument.
    for (; id[i] && i + 1 < size; ++i) out[i] = id[i] >= 'a' && id[i] <= 'z' ? static_cast<char>(id[i] - 32) : id[i];
    out[i] = 0;
}

// The run's state.
struct Run {
    B6xidOptions options{};
    ProgramRun start{};
    // Kept over the whole command line, not cleared between identifiers, so at the end it holds
    // the ID of the last check that failed.
    char error_id[8] = "";
    i16 evaluated = 0, matched = 0, result = 0;
    u16 second_function = 0;
    AGP_INFO agp{};
    // Its agp pointer leads to the record in this same Run, so a copied Run would still refer to
    // the first one's record.
    B6xidData data{};
};

void read_board(Run& run) {
    // Needs the board open, because register reads and the configuration come from it. The order
    // inside matters too: cfg must be set before its rom_seg is used, and AGP detection must run
    // before its record is copied.
    run.second_function = find_second_function();
    run.data.cfg = QRL_get_cfgptr(0);
    b6xid_copy_pci_data(run.data.cfg->rom_seg, run.data.pci_data);
    i16 card = 0, bridge = 0;
    agp_detect(0, 0xFFFF, 0, &card, &bridge);
    agp_copy_info(&run.agp);
    run.data.agp = &run.agp;
}

// Every identifier of the command line in order, until an invalid one.
void evaluate_identifiers(Run& run) {
    for (i16 i = 0; run.start.selection_flag == 1 && i < shell_arg_count; ++i) {
        const char* id = shell_arg_list[i];
        // Options share the argument list with the identifiers; they are passed over before the
        // count, or they would make an AND fail.
        if (id[0] == '-' || id[0] == '/') continue;
        char upper[128];
        upper_copy(id, upper, sizeof upper);
        const IdOutcome outcome = b6xid_evaluate(id, run.data, run.error_id);
        // Counted before the outcome is looked at, so an invalid identifier counts as not matched.
        // Two matches followed by an invalid one give 2 of 3: result 0 under AND, 1 under OR.
        // Identifiers behind the invalid one are not evaluated.
        ++run.evaluated;
        if (outcome == IdOutcome::Invalid) {
            std::printf("Identifier '%s' is invalid. Use 'idlist' option to provide list.\n", upper);
            if (!cl.nw) b6xid_wait_key(1);
            break;
        }
        if (run.options.test) std::printf("Identifier = %-16s : ", upper);
        if (outcome == IdOutcome::Match) ++run.matched;
        if (run.options.test) std::printf("%s\n", outcome == IdOutcome::Match ? "MATCH" : "NO MATCH");
    }
    if (run.start.selection_flag != 1) return;
    if (run.options.combine_or) {
        run.result = run.matched > 0 && run.evaluated > 0 ? 1 : 0;
        std::printf("Check function: OR\n");
    } else {
        // The second condition matters when no identifier was given: 0 matches of 0 would
        // otherwise count as a full match.
        run.result = run.matched == run.evaluated && run.evaluated > 0 ? 1 : 0;
        std::printf("Check function: AND\n");
    }
}

void report_production(Run& run, int argc) {
    // Uses the same argument count as b6xid_empty_error_id_file, so a file emptied at the start is
    // also the one written here.
    if (!(run.options.prod || cl.ps) || argc < 3) return;
    write_error_id_file(run.error_id, run.result);
    // An invalid identifier sets no error ID. If it is the only one, the result is 0 but this
    // message and its pause are left out.
    if (run.result == 0 && run.error_id[0] != 0) {
        std::printf("Failure detected.\n");
        if (!cl.nw) b6xid_wait_key(1);
    }
}
}  // namespace

void b6xid_parse_option(SHELL_CL* c, i16 index, i16, i16* handled) {
    // Skips the leading switch character, so the table holds bare words.
    const char* t = shell_arg_list[index] + 1;
    B6xidOptions& o = options_of(c);
    struct Row {
        const char* name;
        i16 B6xidOptions::*flag;
        i16 value;
    };
    // "and" and "or" write the same flag, so the later one on the command line wins. The options
    // start at zero, which makes AND the default.
    static const Row ROWS[] = {{"and", &B6xidOptions::combine_or, 0},
                               {"or", &B6xidOptions::combine_or, 1},
                               {"test", &B6xidOptions::test, 1},
                               {"idlist", &B6xidOptions::idlist, 1},
                               {"prod", &B6xidOptions::prod, 1}};
    for (const Row& r : ROWS)
        if (same_word(t, r.name)) {
            o.*r.flag = r.value;
            *handled = 1;
        }
}

void b6xid_wait_key(i16 wait) {
    if (wait != 1) return;
    std::printf("Press '1' key to continue ...\n");
    std::fflush(stdout);
    // Every key other than '1' is swallowed. The flush above gets the prompt onto the screen
    // before this wait blocks.
    while (shell_wait_key() != '1') {
    }
}

void b6xid_exit(SHELL_CL* c, i16 code) {
    // The board is closed before the shell. plat_exit comes last because it does not come back, so
    // output still buffered has to be flushed ahead of it.
    QRL_close();
    shell_close(c, code);
    std::fflush(stdout);
    plat_exit(code);
}

i16 b6xid_main(int argc, char** argv) {
    static Run run;
    // The Run is static and keeps its values between calls, so it is reset before anything takes a
    // pointer into it.
    run = Run{};
    // b6xid as a program on the shell: every failure ends through
    // b6xid_exit and `debug` shows the detection and aperture dumps.  It has
    // no test table, no production status file of its own and builds no mode
    // list.
    const ProgramStart program{
        .name = B6XID_NAME,
        .version = B6XID_VERSION,
        .log_name = B6XID_LOG_NAME,
        .help = B6XID_HELP,
        .options = &run.options,
        .option_fn = b6xid_parse_option,
        .parse_flags = PARSE_NO_TESTS,
        .exit = b6xid_exit,
        .debug_dumps = true,
    };
    shell_start_banner(&cl, program);
    run.start.text_mode = shell_get_text_mode();
    // Must precede the parse: b6xid_parse_option reaches the run's options through this pointer.
    cl.program_options = program.options;
    const i16 parsed = shell_parse_command_line(&cl, program, argc, argv, run.start);
    // Both early results are returned instead of going through b6xid_exit, because the board has
    // not been opened yet; main passes the value to plat_exit.
    if (parsed == PARSE_ERROR) return 1;
    if (parsed == PARSE_HELP) return 0;
    shell_start_rom_services(&cl);
    shell_start_detect_and_open(&cl, program);
    read_board(run);
    if (run.options.idlist) {
        b6xid_print_identifier_list(run.data);
        // Does not return, so with the listing no identifier is evaluated and the exit code is 0.
        b6xid_exit(&cl, 0);
    }
    b6xid_print_detection(run.data, run.second_function);
    // The index is a global that resetting the Run does not touch. Setting it here makes the
    // evaluation start with no connector entry excluded.
    b6xid_connector_index = NO_CONNECTOR_MATCHED;
    evaluate_identifiers(run);
    std::printf("<<< Return code = %d >>>\n", run.result);
    if (cl.nl) b6xid_print_test_names(run.data.cfg);
    report_production(run, argc);
    b6xid_exit(&cl, run.result);
}
