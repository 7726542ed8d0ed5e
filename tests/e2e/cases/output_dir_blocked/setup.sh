# A dangling link where the output folder belongs: it does not exist, and it cannot be made.
ln -s nowhere/at/all Protocal_java
ln -s nowhere/at/all Protocal_go
ln -s nowhere/at/all Protocal
