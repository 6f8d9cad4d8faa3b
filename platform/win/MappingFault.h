// Test-only: the `nth` MapViewOfFile (1-based) after arming fails as if the address space had run
// out (ERROR_NOT_ENOUGH_MEMORY). One fault per arming; MappingFaultGiven tells whether it came.
#pragma once

namespace win {

void ArmMappingFault(unsigned nth);
void DisarmMappingFault();
bool MappingFaultGiven();

}  // namespace win
