// Units of the validation's case results that the dialog reads apart from the
// runner, so that opening the dialog does not load the runner.

/** The unit of a case that counts reference points: its values are whole numbers, not temperatures. */
export const POINTS_UNIT = 'points';
