// PCI BIOS wrappers and the small PCI library over them.
#pragma once
#include "inc/qrl_types.h"

// Status codes of the configuration routines.
constexpr int PCI_SUCCESSFUL = 0x00;
constexpr int PCI_DEVICE_NOT_FOUND = 0x86;
constexpr int PCI_BAD_REGISTER_NUMBER = 0x87;

u16 pci_version();
int pci_bios_present();
int pci_find_device(u16 device, u16 vendor, u16 index, u8* bus, u8* devfn);
int pci_read_byte(u8 bus, u8 devfn, u8 reg, u8* value);
int pci_read_word(u8 bus, u8 devfn, u8 reg, u16* value);
int pci_read_dword(u8 bus, u8 devfn, u8 reg, u32* value);
int pci_write_byte(u8 bus, u8 devfn, u8 reg, u8 value);
int pci_write_word(u8 bus, u8 devfn, u8 reg, u16 value);
int pci_write_dword(u8 bus, u8 devfn, u8 reg, u32 value);
// Word and dword accesses at the register number as given, where the ones
// above align it: the PCI BIOS answers an unaligned number with
// PCI_BAD_REGISTER_NUMBER (zelpci's reads and writes).
int pci_read_word_unaligned(u8 bus, u8 devfn, u8 reg, u16* value);
int pci_read_dword_unaligned(u8 bus, u8 devfn, u8 reg, u32* value);
int pci_write_word_unaligned(u8 bus, u8 devfn, u8 reg, u16 value);
int pci_write_dword_unaligned(u8 bus, u8 devfn, u8 reg, u32 value);
int pci_read_space(u8 bus, u8 devfn, u8 buffer[256]);
int pci_scan_device(u16 vendor, u16 device, int index, u8* bus, u8* devfn, int buses);
u16 pci_set_word_access(u16 flag);
u16 pci_get_word_access();
void pcilib_reset_state();  // word access off, as at load time
int pci_windows_check();

// Two-letter chip id text of a PCI device id: buffer[0..1] the letters, buffer[2] 0.
char* QRL_chip_id_text(u16 device_id, char buffer[3]);
