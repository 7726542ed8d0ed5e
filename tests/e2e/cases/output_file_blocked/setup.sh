# A folder where the output file of a.proto belongs; b.proto still gets written.
mkdir -p Protocal_java/a.java Protocal_go/a.go Protocal/a.ts
