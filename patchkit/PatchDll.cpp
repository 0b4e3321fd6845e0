// placeholder: filled in by the patch engine work
