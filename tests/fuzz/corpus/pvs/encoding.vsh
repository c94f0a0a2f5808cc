PVSI 0 MOV R0, V0
pvsi	1   add r0 ,	v0,  c1
PVSI 2 MOV R1.X, -V0.Y ; comment
