mkdir Protol
