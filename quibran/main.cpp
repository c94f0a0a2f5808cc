// quibran: the main adapter test.
#include "qrl.h"

int main() {
    // Start the machine: a bad machine description ends the run here.
    (void)pci_bios_present();
    return 0;
}
