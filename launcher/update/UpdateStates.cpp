// placeholder: filled in by the update work
