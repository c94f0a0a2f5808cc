// The shell record `cl`: its defaults and the error identifier.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "shell/shell.h"

// Holds the program's single shell record, gives it its starting values and records errors in it.
// shell_set_defaults prepares the fields the parser then changes, while shellrec_reset_state wipes
// the record whole. An error goes from shell_report_error through shell_report_errorv, which
// prints it and then has shell_set_error_id append its code to the text already in error_id, so
// the program prefix must be there first. shell_output_failed takes another path: it raises the
// failure flag and stores no code.
SHELL_CL cl;

// Assigning an empty record also clears what shell_set_defaults keeps, such as the forced values,
// the routing and the prefix in error_id. Nothing is closed or freed here, so streams and buffers
// must be released beforehand.
void shellrec_reset_state() { cl = SHELL_CL{}; }

// Stream and list pointers are overwritten without a close or free, so this has to run before the
// log is opened or the installed-mode list is built. The text in error_id is left alone although
// error_id_set is cleared.
void shell_set_defaults(SHELL_CL* c) {
    // Streams, the installed-mode list, aperture choices, instance, AGP
    // rates, host-bridge numbers, report counter and hang-ID count.
    SHELL_VAR& v = c->var;
    v.log = v.status_file = v.pcd = nullptr;
    v.installed_modes = nullptr;
    v.reg_aperture = v.mem_aperture = 0;
    v.instance = 0;
    v.agp_rate = v.agp_target_rate = 0;
    v.hb_bus = v.hb_dev = 0;
    v.hb_chipset = 0;
    v.pcd_line = 0;
    c->hangid_count = 0;

    // Flags that default to 0; the kept ones (expanded_status,
    // updaterdf_confirm, the pipe configuration given pair and
    // no_reference_data) are left alone, nordfload is set by the parser.
    i16* const zero[] = {
        &c->stopped, &c->agp, &c->agpsize, &c->agprq, &c->agpmin, &c->agpmax, &c->bmchkskip, &c->chkemm,
        &c->crfenable, &c->debug, &c->eofe, &c->e, &c->failure, &c->timeout_terminate, &c->agp_rate_force,
        &c->tagp_rate_force, &c->fbndn, &c->fid, &c->fiobase, &c->fmembase, &c->fregbase, &c->fregtest,
        &c->fromseg, &c->frominst, &c->fmemsize, &c->fregapsize, &c->fmemapsize, &c->fagpapoff, &c->fpalign,
        &c->fhb, &c->genchksum, &c->gencmp, &c->genguicrc, &c->genref, &c->dumpext, &c->genref_mode, &c->idf,
        &c->idf_skip, &c->log_on, &c->logext, &c->log_path_given, &c->nl, &c->noagpdbi, &c->noautordf,
        &c->noclosemode, &c->noinstmodes, &c->nomono, &c->nomserr, &c->nopcidbi, &c->nopickchk, &c->noreset,
        &c->norbreset, &c->norom, &c->nw, &c->nowindetect, &c->p, &c->pcdr, &c->crtc_pick, &c->mode_pick,
        &c->pm4, &c->pm4_configured, &c->pm4memsize_given, &c->pm4mode_given, &c->pm4userptr, &c->pm4onpci,
        &c->pm4infb, &c->ps, &c->q, &c->rdfname, &c->roomtemp, &c->bproms, &c->run_all, &c->s, &c->rs_given,
        &c->tdbw, &c->r_given, &c->tile, &c->multipixthres, &c->thres_given, &c->image_error_seen,
        &c->vbpixthres, &c->thresdelta, &c->compdelta, &c->chksummask, &c->track, &c->track_named,
        &c->updaterdf, &c->visualerr, &c->ovlmarker, &c->vtxbufsize_given, &c->vtxbufloc_given, &c->wc,
        &c->pmode, &c->smode, &c->pcrtc, &c->scrtc, &c->LCDEXPANDED, &c->LCDNONEXPANDED, &c->USECRTC1ONLY,
        &c->USECRTC2ONLY, &c->fcrtcoffset, &c->fcrtc2offset, &c->ffboffset, &c->useagpasfb, &c->fw,
        &c->agp_option_seen, &c->fw_force, &c->hang_tracking, &c->fullreport, &c->agp_mic_set,
        &c->agp_mic_auto, &c->chkauxfiles, &c->fclks, &c->error_id_set, &c->status_test_error, &c->status_unwritable,
        &c->tested_nothing, &c->log_unwritable, &c->allow_pm4infbrealloc, &c->loadfbmem, &c->agp_mic,
    };
    for (i16* f : zero) *f = 0;
    for (i16& f : c->routing_given) f = 0;
    // ml is an i32, so it cannot stand in the table of i16 pointers above.
    c->ml = 0;
    // These four start at 1 because their options switch something off by writing 0.
    c->skipagpdisable = 1;
    c->aux_files = 1;
    c->mf_agp_align = 1;
    c->nd4g_use = 1;
    c->post_port = 0x80;

    std::strcpy(v.log_path, ".\\");
    v.status_name[0] = 0;
    std::strcpy(v.open_mode, "w+");
    v.agp_rq = 0;
    v.agp_aper_code = v.agp_aper_code_saved = 0x3F;
    v.suite_passes = 0;
    v.suite_repeat = 1;
    v.subtest_repeat = 1;
    v.agp_size = 0x400000;
    v.agp_detected = v.agp_window_configured = v.agp_mem_allocated = 0;
    v.agp_mem_linear = v.agp_mem_handle = 0;
    v.agp_saved_cntl = v.agp_saved_base = v.agp_saved_pad_strength = 0;
    v.pm4memsize = 0x100000;
    v.pm4mode = 1;
    v.multipix_thres = v.multipix_count = v.multipix_max = 0;
    v.pix_thres = v.vbpix_thres = 0;
    v.pix_count = v.pix_max = v.vbpix_count = v.vbpix_max = 0;
    v.thres_delta = v.comp_delta = v.chksum_mask = 0;
    v.ovl_marker_color = 0xFFFFFFFF;
    v.vtxbuf_size = 0x100000;
    v.vtxbuf_loc = 1;
    v.pipe_conf = 3;
    v.pipe_class = 2;
}

// For "0TB021" the first 0 is copied because no letter has come yet, T and B set letter_seen, and
// the next 0 ends the loop, leaving "0TB". A null ID gives an empty string; a size of zero or less
// leaves out untouched.
void shell_error_prefix(const char* test_error_id, char* out, int out_size) {
    if (out_size <= 0) return;
    int n = 0;
    bool letter_seen = false;
    for (const char* p = test_error_id; p && *p && n < out_size - 1; ++p) {
        // The character functions need a value in unsigned char range; a negative char would be
        // undefined behaviour.
        unsigned char ch = static_cast<unsigned char>(*p);
        if (letter_seen && std::isdigit(ch)) break;
        if (std::isalpha(ch)) letter_seen = true;
        out[n++] = *p;
    }
    out[n] = 0;
}

void shell_set_error_id(SHELL_CL* c, const char* code) {
    std::size_t used = std::strlen(c->error_id);
    // One byte is held back for the terminator that strncat adds beyond its count. With "0TB" in
    // the 10-byte buffer, 6 characters are free, and code "00X" gives "0TB00X". A later code is
    // appended after the first, not put in its place.
    std::size_t room = sizeof c->error_id - 1 - used;
    std::strncat(c->error_id, code, room);
    c->error_id_set = 1;
}

void shell_report_errorv(SHELL_CL* c, const char* code, const char* fmt, va_list ap) {
    char text[SHELL_MESSAGE_MAX + 1];
    std::vsnprintf(text, sizeof text, fmt, ap);
    // The finished text goes through "%s" so that a percent sign in it is not read as a format
    // again.
    shell_log_printf(c->var.log, LOG_BOTH, "%s", text);
    shell_set_error_id(c, code);
}

void shell_report_error(SHELL_CL* c, const char* code, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    shell_report_errorv(c, code, fmt, ap);
    va_end(ap);
}

void shell_output_failed(SHELL_CL* c, const char* name) {
    shell_log_printf(c->var.log, LOG_BOTH, "Unable to create file %s.\n", name);
    c->failure = 1;
}

void* get_program_options(SHELL_CL* c) { return c->program_options; }

i16 test_always_available(TEST*, i16) { return 1; }
