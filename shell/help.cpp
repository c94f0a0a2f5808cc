// The help pages.
#include "shell/help.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "shell/shell.h"

// Constant-initialised with a null slot, so it is ready before any constructor in another source
// file runs. Pager::line tests the slot at each prompt, so a change takes effect from the next
// page break.
SHELL_HELP_SERVICES shell_help_services = {};

// Assigning a fresh value clears the whole struct, including any slot added to it later; the next
// page break then reads the key with plat_getch.
void help_reset_state() { shell_help_services = SHELL_HELP_SERVICES{}; }

// Order matters here: print_table walks the array once and takes the one or two entries after a
// marker as its operands, so a marker and its operands must stay together. Each entry should fit
// one screen row, because the pager counts printed texts, not wrapped rows. An empty text ends the
// printing, so a blank line inside the table would need a space. The extern declaration in help.h,
// included above, gives this const array external linkage; without it the array would be private
// to this file.
const char* const shell_help_table[] = {
    HELP_INSERT_PROGNAME,
    "Syntax:",
    "{- | /}<options> <test selections>",
    "<options>:",
    "  SHELL flags",
    "  -h              help (this screen)",
    "  -ar0            use register aperture 0",
    "  -ar1            use register aperture 1",
    "  -am0            use memory aperture 0",
    "  -am1            use memory aperture 1",
    "  -fw<Nx><!>      enable FastWrite(max rate & low priority) using agpNx(! = force)",
    "  -agp            enable AGP support (max rate)",
    "  -agp1x<!>       select AGP 1X rate (! = force)",
    "  -agp2x<!>       select AGP 2X rate (! = force)",
    "  -agp4x<!>       select AGP 4X rate (! = force)",
    "  -agp8x<!>       select AGP 8X rate (! = force)",
    "  -agpdisable     disable AGP at exit",
    "  -agpmaxNx       limit the AGP rate to N (1, 2, 4, 8)",
    "  -agpmic:n       set the AGP maximum idle clock to n",
    "  -agpsize<size>  force AGP window size in MB (4, 8, 16, 32, 64, 128, 256)",
    "  -agprq<value>   set the AGP request queue depth (in hex)",
    "  -agpmin         forces AGP size to minimum regardless of actual size",
    "  -tagp1x<!>      select AGP target 1X rate (! = force)",
    "  -tagp2x<!>      select AGP target 2X rate (! = force)",
    "  -tagp4x<!>      select AGP target 4X rate (! = force)",
    "  -tagp8x<!>      select AGP target 8X rate (! = force)",
    "  -skipagpdisable leave AGP enabled at exit",
    "  -allowhimodes   disable hi mode clock check for brix128/brix128-4x",
    "  -allow_pm4infbrealloc  allows pm4buffer to be set in lower 128MB on 256MB pardo",
    "  -bmchkskip      bypass the bus master support check",
    "  -chkemm         exit if an expanded memory manager is installed",
    "  -chksummask<mask> checksum mask (in hex)",
    "  -compdelta<n>   compare delta (in hex)",
    "  -crfenable      enable GUI interface CRC testing",
    "  -crtc<xres,yres,bpp,refresh>",
    "                  pick specific crtc mode to use for testing",
    "  -defaultagpmic  use the default AGP maximum idle clock",
    "  -dumpext:extname screen dump file extension",
    "  -e              expand test result status for tests",
    "  -eofe           exit on first error",
    "  -fcrtcoffset    force CRTC1 offset (in hex)",
    "  -fcrtc2offset   force CRTC2 offset (in hex)",
    "  -ffboffset      force frame buffer offset (in hex)",
    "  -fbndn<bn,dn>   force bus and device number for detection (in hex)",
    "  -fid<chip_id>   force chip ID for detection (in hex)",
    "  -fiobase<base>  force I/O base address for detection (in hex)",
    "  -fmembase<base> force memory base for detection (in hex)",
    "  -fclks          force all clocks on",
    "  -fpcaddr<addr>  force postcard I/O address (in hex, default = 80)",
    "  -fregbase<base> force register base for detection (in hex)",
    "  -fregtest       skip the register test of the detection",
    "  -fromseg<seg>   force ROM segment for detection (in hex)",
    "  -frominst<inst> force ROM instance for detection (in hex)",
    "  -fmemsize<val>  force memory size (in hex)",
    "  -fregapsize<val> force register aperture size (in hex)",
    "  -fmemapsize<val> force memory aperture size (in hex)",
    "  -fagpapoff<val> force AGP aperture offset (in hex)",
    "  -fagpsba        force AGP sideband addressing",
    "  -fhb<bn,dn,pm>  force AGP host bridge bus, device and chipset index",
    "  -fpalign<val>   force pitch alignment for mode setting",
    "  -fullreport     full test report",
    "  -ftvon          force TVout SVIDEO and Composite on if either one is detected",
    "  -diagmodeset    use the diagnostic mode set",
    "  -xtal<val>      force the reference crystal frequency",
    "  -genref<>       generate reference screen images (* = passed, # = failed)",
    "  -gencmp         generate screen compare files on errors",
    "  -genchksum      generate reference checksums",
    "  -genguicrc      generate GUI CRC values",
    "  -gentvregs      generate REGISTER file for TV out with diagmodeset",
    "  -hangid<:fname> enable hang tracking thru postcard display,",
    "                  use fname(default:errorid.txt) file for hang idlist",
    "  -i<#>           select card instance # (default = 0)",
    HELP_INSERT_IDFNAME,
    "  -idf<!>         generate ID file list (! = skip tests)",
    HELP_INSERT_LOGNAME,
    "  -log            generate log file",
    "  -logappend      append to the log file",
    "  -logext         same as -log plus extended info from test modules",
    "  -logpath<name>  specify path and name of log file",
    "  -lp<name>       same as logpath",
    "  -logtitle:<str> display and log specified string",
    "  -logtrace       enable register access trace (logtrace.ic)",
    "  -tsttitle:<str> display and log specified string using the format:",
    "                  Testing <str> functionality, please wait ...",
    "  -ml             display mode list",
    "  -mode<xres,yres,bpp>",
    "                  pick specific mode to use for testing",
    "  -newpm4mc       Use new PM4 microcode in Ostra",
    "  -nl             display test name list",
    "  -noagpdbi       disable AGP DBI",
    "  -noautordf      disable auto RDF name association",
    "  -noauxfile      disable auxilliary files usage",
    "  -nobmagp4xpatch disable the bus master AGP 4X patch",
    "  -noclosemode    keep mode open after end of test",
    "  -nodbi          disable AGP and PCI DBI",
    "  -noinstmodes    do not use the installed modes",
    "  -nomfagp        disable multifunction AGP alignment",
    "  -nomono         do not use the monochrome debug screen",
    "  -nomserr        do not treat a mode set error as an error",
    "  -nopcidbi       disable PCI DBI",
    "  -nopickchk      disable pickmode/pickcrtc checking",
    "  -noratepatch    disable the AGP rate patch",
    "  -nordfload      disable reference data file (RDF) loading",
    "  -noreset        no engine reset",
    "  -norbreset      no RB reset",
    "  -norom          do not use the video ROM",
    "  -nowindetect    disable Windows DOS box mode detection",
    "  -ntsc           set TV standard to NTSC",
    "  -pal            set TV standard to PAL",
    "  -nw             no waiting on exit if an error is detected",
    "  -p              pause to see GUI screens",
    "  -pm4            enable PM4 mode support",
    "  -pm4file        load PM4 microcode from file",
    "  -pm4memsize<size>",
    "                  PM4 ring buffer mem size in bytes - power of 2 (in hex);",
    "                  this option is ignored when -agp is used (default = 1M)",
    "  -pm4mode<mode>  PM4 mode to use on startup (default = 1)",
    "      1: main = PIO, ind = 0,     ver = 0",
    "      2: main = BM,  ind = 0,     ver = 0",
    "      3: main = PIO, ind = BM,    ver = 0",
    "      4: main = BM,  ind = BM,    ver = 0",
    "      5: main = PIO, ind = PIO,   ver = 0",
    "      6: main = PIO, ind = 0,     ver = PRESENT",
    "      7: main = BM,  ind = 0,     ver = PRESENT",
    "      8: main = PIO, ind = BM,    ver = PRESENT",
    "      9: main = BM,  ind = BM,    ver = PRESENT",
    "     10: main = PIO, ind = PIO,   ver = PRESENT",
    "  -pm4userptr     use the PM4 read pointer update",
    "  -pm4onpci       force PM4 ring buffer in PCI memory",
    "  -pm4onpciinagp  force PM4 ring buffer in PCI memory with AGP",
    "  -pm4infb        force PM4 ring buffer in frame buffer",
    "  -ppllgain       overwrite ppll_cntl [b8-b15] - for TV diagmodeset use only",
    "  -ps             test status reporting (failures only)",
    "  -q              qualification mode (run all tests)",
    "  -r<#>           test suite repeat value (no # means forever)",
    "  -rs<#>          sub-test repeat value (no # means forever)",
    "  -rdfname<name>  change the default RDF name",
    "  -roomtemp       room temperature test mode",
    "                  (set when the board is tested at room temperature)",
    "  -s              stop on GUI screen when an error occurs",
    "  -multipixthres<n> multiple bad pixel threshold rejection",
    "  -skipnd4g       do not use ND4G memory",
    "  -fnd4gsize<n>   force ND4G size",
    "  -t              terminate if FIFO timeout occurs",
    "  -tdbw           terminate and enter debugger if FIFO timeout occurs",
    "  -tile           enable memory tiling",
    "  -timeout:n      terminate if FIFO timeout occurs (timeout n ticks)",
    "  -track<:fname>  enable test tracking,",
    "                  use fname file for the track list",
    "  -thres<count>   pixel threshold rejection",
    "  -vbpixthres<count> very bad pixel threshold rejection",
    "  -thresdelta<n>  threshold delta (in hex)",
    "  -updaterdf<!>   update reference data file (RDF) (! = confirm)",
    "  -useagpasfb     use AGP memory as video memory",
    "  -visualerr      show line errors on screen",
    "  -ovlmarker<:clr> enable overlay marker (colour in hex)",
    "  -vtxbufsize<size>",
    "                  vertex buffer size in bytes - power of 2 (in hex, default = 1M)",
    "  -vtxbufloc<mode>",
    "                  vertex buffer location (default = 1):",
    "                  1 = PCI system memory, 2 = AGP,",
    "                  3 = frame buffer",
    "  -pipeconf=<config>  Force GB_TILE_CONFIG.PIPECONF for all tests",
    "                      config should be one of:",
    "                      Marlo, TeslinA, TeslinB, Quesh, PardoA, PardoB",
    "  -wc             enable write combining for the frame buffer",
    "  -@<filename>    command line extender (one option per line)",
    "",
};
// The three markers are counted among the 167. The syntax marker joins its group of three entries
// into one line, and the log and ID file markers each join two, so 167 - 2 - 1 - 1 = 163 lines are
// printed. A forgotten comma would silently join two neighbouring literals; the count would then
// fall to 167 and stop the build here.
static_assert(sizeof shell_help_table / sizeof shell_help_table[0] == 168, "167 texts and the end");

// Printed for a first entry that no other branch of shell_print_help matches. It shares nothing
// with shell_help_dualcrtc_2, so a change to an option found in both has to be made twice.
const char* const shell_help_dualcrtc_1[] = {
    "  DUALCRTC flags",
    "  -crtoff         sets the CRT device off",
    "  -crt1           sets the CRT device to use CRTC1",
    "  -crt2           sets the CRT device to use CRTC2",
    "  -lcdexpanded    sets the lcd to expanded mode",
    "  -lcdnonexpanded sets the lcd to non-expanded mode",
    "  -lvdsoff        sets the LVDS device off",
    "  -lvds1          sets the LVDS device to use CRTC1",
    "  -lvds2          sets the LVDS device to use CRTC2",
    "  -tmdsoff        sets the TMDS device off",
    "  -tmds1          sets the TMDS device to use CRTC1",
    "  -tmds2          sets the TMDS device to use CRTC2",
    "  -exttmdsoff     sets the external TMDS device off",
    "  -exttmds1       sets the external TMDS device to use CRTC1",
    "  -exttmds2       sets the external TMDS device to use CRTC2",
    "  -tvoff          sets the TV device off",
    "  -tv1            sets the TV device to use CRTC1",
    "  -tv2            sets the TV device to use CRTC2",
    "  -tv1crt2        sets the TV DAC to CRT2 device and use CRTC1",
    "  -tv2crt2        sets the TV DAC to CRT2 device and use CRTC2",
    "  -exttvoff       sets the external TV device off",
    "  -exttv1         sets the external TV device to use CRTC1",
    "  -exttv2         sets the external TV device to use CRTC2",
    "  -usecrtc1only   sets the appropriate devices to use CRTC1 and disables CRTC2",
    "  -usecrtc2only   sets the appropriate devices to use CRTC2 and disables CRTC1",
    "",
};
// Adding or removing a line means changing this count and the one noted beside the declaration in
// help.h, which the compiler does not check. The table has no markers, so its 25 texts print as 25
// lines.
static_assert(sizeof shell_help_dualcrtc_1 / sizeof shell_help_dualcrtc_1[0] == 26, "25 texts and the end");

// Holds the options of shell_help_dualcrtc_1 plus four that pick a mode for one controller:
// -pricrtc, -primode, -seccrtc and -secmode. Each of these takes two lines, which gives 25 + 8 =
// 33.
const char* const shell_help_dualcrtc_2[] = {
    "  DUALCRTC flags",
    "  -crtoff         sets the CRT device off",
    "  -crt1           sets the CRT device to use CRTC1",
    "  -crt2           sets the CRT device to use CRTC2",
    "  -lcdexpanded    sets the lcd to expanded mode",
    "  -lcdnonexpanded sets the lcd to non-expanded mode",
    "  -lvdsoff        sets the LVDS device off",
    "  -lvds1          sets the LVDS device to use CRTC1",
    "  -lvds2          sets the LVDS device to use CRTC2",
    "  -pricrtc<xres,yres,bpp,refresh>",
    "                  pick specific crtc mode for CRTC1 to use for testing",
    "  -primode<xres,yres,bpp>",
    "                  pick specific mode for CRTC1 to use for testing",
    "  -seccrtc<xres,yres,bpp,refresh>",
    "                  pick specific crtc mode for CRTC2 to use for testing",
    "  -secmode<xres,yres,bpp>",
    "                  pick specific mode for CRTC2 to use for testing",
    "  -tmdsoff        sets the TMDS device off",
    "  -tmds1          sets the TMDS device to use CRTC1",
    "  -tmds2          sets the TMDS device to use CRTC2",
    "  -exttmdsoff     sets the external TMDS device off",
    "  -exttmds1       sets the external TMDS device to use CRTC1",
    "  -exttmds2       sets the external TMDS device to use CRTC2",
    "  -tvoff          sets the TV device off",
    "  -tv1            sets the TV device to use CRTC1",
    "  -tv2            sets the TV device to use CRTC2",
    "  -tv1crt2        sets the TV DAC to CRT2 device and use CRTC1",
    "  -tv2crt2        sets the TV DAC to CRT2 device and use CRTC2",
    "  -exttvoff       sets the TV external device off",
    "  -exttv1         sets the TV external device to use CRTC1",
    "  -exttv2         sets the TV external device to use CRTC2",
    "  -usecrtc1only   sets the appropriate devices to use CRTC1 and disables CRTC2",
    "  -usecrtc2only   sets the appropriate devices to use CRTC2 and disables CRTC1",
    "",
};
// sizeof can give the length here because the initialiser is visible; a file that has just the
// unbounded extern declaration must walk the table to its empty text.
static_assert(sizeof shell_help_dualcrtc_2 / sizeof shell_help_dualcrtc_2[0] == 34, "33 texts and the end");

// No assertion follows this table, so the count of nine in help.h has to be kept in step by hand.
const char* const shell_help_selection[] = {
    "<test selection>:",
    "   no choice      Display menu",
    "   selections     See menu for test selections",
    "Notes:",
    "- test selections also accept names (see 'nl' option)",
    "- tests can be excluded by placing '^' in front of the test selection",
    "  number or name",
    "- names and exclusions are available only from the command line",
    "- agp flags assume master and target setup unless tagp flags are given",
    "",
};

namespace {

// A help line goes to the screen.  With `pcdr` the screen's text goes to the
// status report instead, so the pages and their prompt are written there
// and shown on the screen as well: the operator must see what the key is for.
void help_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Formats once into a fixed buffer and hands the same text to both outputs, so they cannot differ.
// The format attribute on the declaration lets the compiler check the arguments of the calls.
void help_printf(const char* fmt, ...) {
    char text[SHELL_MESSAGE_MAX + 1];
    va_list ap;
    va_start(ap, fmt);
    // A text longer than SHELL_MESSAGE_MAX characters is cut but still ends with a zero; the cut
    // also drops the newline that closes a help line.
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    // The finished text is an argument of "%s" and not the format itself, since a percent sign in
    // a program or log name would otherwise be read as a conversion.
    shell_log_printf(nullptr, LOG_SCREEN, "%s", text);
    if (cl.pcdr) {
        std::printf("%s", text);
        // The pager blocks for a key right after printing its prompt, and stdout may be buffered;
        // without the flush the operator could face a wait with no visible prompt.
        std::fflush(stdout);
    }
}

// Counts printed lines across the tables of one help run. The same object is passed by reference
// from table to table, so a page can begin in one table and end in the next.
struct Pager {
    // Screen rows, at least 25 from shell_print_help. height - 2 must stay above the starting
    // count, or the equality test in line() would never be met and no prompt would appear.
    int height;
    // Starts at 3 and returns to 0 after a prompt, so on 25 rows the first page holds 20 lines and
    // later ones 23.
    int count;
    // To be called once after each printed line. The prompt is not counted itself: on 25 rows it
    // follows the 23rd counted line and takes the 24th row.
    void line() {
        if (++count == height - 2) {
            help_printf("Press any key to continue ...\n");
            // The key's value is dropped, so no key ends the help early.
            if (shell_help_services.wait_key) shell_help_services.wait_key();
            else plat_getch();
            count = 0;
        }
    }
};

// Prints a table up to its empty end, markers as one line each.
void print_table(const char* const* t, const char* program, const char* log_name, Pager& pg) {
    // A table may end with a null pointer or an empty text; the null test has to come first,
    // because the second test reads through the pointer.
    for (; *t != nullptr && **t != 0; ++t) {
        const char* e = *t;
        // Markers are compared by content, because equal literals may have different addresses in
        // different source files. The operands are tested from left to right, so t[2] is not read
        // when t[1] is already the end. A marker without its operands falls through to the last
        // branch and is printed as plain text.
        if (std::strcmp(e, HELP_INSERT_PROGNAME) == 0 && t[1] && t[1][0] && t[2] && t[2][0]) {
            // For a program called PROG the shell's table opens with "Syntax: PROG {- |
            // /}<options> <test selections>".
            help_printf("%s %s %s\n", t[1], program, t[2]);
            // t now stands on the second operand and the loop's ++t moves past it. A shorter step
            // would print an operand again as a line of its own, a longer one would lose an
            // option.
            t += 2;
        } else if (std::strcmp(e, HELP_INSERT_LOGNAME) == 0 && t[1] && t[1][0]) {
            // If shell_print_help was given a null log name, the brackets are printed empty.
            help_printf("%s (%s)\n", t[1], log_name);
            t += 1;
        } else if (std::strcmp(e, HELP_INSERT_IDFNAME) == 0 && t[1] && t[1][0]) {
            // The name repeats SHELL_IDFILE from shell/idfile.h, so the two must change together.
            help_printf("%s (%s)\n", t[1], "IDFILE.LOG");
            t += 1;
        } else {
            help_printf("%s\n", e);
        }
        // A marker and its operands made one line, so they count once.
        pg.line();
    }
}

}  // namespace

void shell_print_help(const char* const* table, const char* program, const char* log_name, u16 text_mode) {
    static const char* const empty[] = {""};
    if (table == nullptr) table = empty;
    if (program == nullptr) program = "";
    if (log_name == nullptr) log_name = "";
    // The high byte is the row count: 0x3200 gives 50 rows and a first prompt after 45 lines. Less
    // than 25, zero included, is raised to 25.
    const int rows = text_mode >> 8;
    Pager pg{rows >= 25 ? rows : 25, 3};

    const char* first = table[0];
    // With this selector the program's lines are the entire help: the early return also leaves out
    // the selection notes.
    if (std::strcmp(first, HELP_IGNORE_SHELLHELP) == 0) {
        print_table(table + 1, program, log_name, pg);
        return;
    }
    const char* const* dual = nullptr;
    // The empty text has to be caught here, before the final else, which would give such a table a
    // dual-CRTC page.
    if (first[0] == 0 || std::strcmp(first, HELP_NO_DUALCRTC_HELP) == 0) dual = nullptr;
    else if (std::strcmp(first, HELP_DUALCRTC_INDEPENDENT) == 0) dual = shell_help_dualcrtc_2;
    else dual = shell_help_dualcrtc_1;  // DUALCRTC_STANDARD, DUALCRTC_COMMON and any other text

    // On 25 rows these 163 lines bring seven prompts, one after 20 lines and six more at steps of
    // 23, and leave 163 - 20 - 138 = 5 lines on the open page. The next table goes on from that
    // count.
    print_table(shell_help_table, program, log_name, pg);
    if (dual) print_table(dual, program, log_name, pg);
    // The order of the tests matters: after an empty first text there may be no second entry to
    // read. After a selector the next entry must be a text; if it is empty, the heading is left
    // out as well.
    if (first[0] != 0 && table[1][0] != 0) {
        help_printf("  USER flags\n");
        // The heading is printed outside print_table, so it is counted here; otherwise the page
        // would run one line too long.
        pg.line();
        print_table(table + 1, program, log_name, pg);
    }
    // Shares the pager too, so a prompt follows the last note only if that line happens to fill a
    // page.
    print_table(shell_help_selection, program, log_name, pg);
}
